# Tests of src/threed.
list(APPEND TEST_SOURCES
  threed/Machining3DWriterTest.cpp
)
