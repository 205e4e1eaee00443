# Tests of src/geometry.
list(APPEND TEST_SOURCES
  geometry/GeometrySourceTest.cpp
  geometry/CulledOffsetTest.cpp
  geometry/GeometryTest.cpp
  geometry/RCGeometryTest.cpp
)
