# GoogleTest sources of tests/sketch.
list(APPEND TEST_SOURCES
  sketch/SelectionTransformTest.cpp
  sketch/ShapeDimensionsTest.cpp
  sketch/VertexEditingTest.cpp
)
