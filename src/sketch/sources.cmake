# Sources of src/sketch.
list(APPEND CORE_SOURCES
  sketch/ArcThroughPoints.cpp
  sketch/ContourOffset.cpp
  sketch/EditablePolyline.cpp
  sketch/Fillet.cpp
  sketch/FilletGeometry.cpp
  sketch/SketchEdits.cpp
  sketch/SketchPrim.cpp
)
list(APPEND SELFTEST_SOURCES
  sketch/selftest/CamBamSketchSelfTests.cpp
  sketch/selftest/SketchEditSelfTest.cpp
)
