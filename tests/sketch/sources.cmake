# GoogleTest sources of tests/sketch.
list(APPEND TEST_SOURCES
  sketch/ArcThroughPointsTest.cpp
  sketch/ContourOffsetTest.cpp
  sketch/EditablePolylineTest.cpp
  sketch/FilletGeometryTest.cpp
  sketch/FilletTest.cpp
  sketch/SelectionTransformTest.cpp
  sketch/ShapeDimensionsTest.cpp
  sketch/SketchEditsTest.cpp
  sketch/SketchPrimTest.cpp
  sketch/SketchSelfTestsFixtureTest.cpp
  sketch/VertexEditingTest.cpp
)
