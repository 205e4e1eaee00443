# Sources of src/threed.
list(APPEND CORE_SOURCES
  threed/Model3DMarker.cpp
)
