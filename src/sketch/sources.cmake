# Sources of src/sketch.
list(APPEND CORE_SOURCES
  sketch/ArcThroughPoints.cpp
  sketch/ContourOffset.cpp
  sketch/EditablePolyline.cpp
  sketch/Fillet.cpp
  sketch/FilletGeometry.cpp
  sketch/SelectionTransform.cpp
  sketch/SetShapeDimension.cpp
  sketch/ShapeDims.cpp
  sketch/SketchEdits.cpp
  sketch/SketchPrim.cpp
  sketch/TrialCopy.cpp
  sketch/VertexEditing.cpp
)
list(APPEND SELFTEST_SOURCES
  sketch/selftest/CamBamSketchSelfTests.cpp
  sketch/selftest/EditingSelfTest.cpp
  sketch/selftest/ScaleSetSelfTest.cpp
  sketch/selftest/ShapeGeometrySelfTest.cpp
  sketch/selftest/SketchEditSelfTest.cpp
  sketch/selftest/SketchToolsSelfTest.cpp
  sketch/selftest/VertexEditingSelfTest.cpp
)
