# Sources of src/threed.
list(APPEND CORE_SOURCES
  threed/Machining3DWriter.cpp
)
