# Sources of src/geometry.
list(APPEND CORE_SOURCES
  geometry/Geometry.cpp
  geometry/GeometrySource.cpp
  geometry/CulledOffset.cpp
  geometry/KernelPrep.cpp
  geometry/RCGeometry.cpp
)
