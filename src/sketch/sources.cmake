# Sources of src/sketch.
list(APPEND CORE_SOURCES
  sketch/SelectionTransform.cpp
  sketch/SetShapeDimension.cpp
  sketch/ShapeDims.cpp
  sketch/VertexEditing.cpp
)
list(APPEND SELFTEST_SOURCES
  sketch/selftest/EditingSelfTest.cpp
  sketch/selftest/ScaleSetSelfTest.cpp
  sketch/selftest/ShapeGeometrySelfTest.cpp
  sketch/selftest/VertexEditingSelfTest.cpp
)
