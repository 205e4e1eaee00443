# GoogleTest sources of tests/threed.
list(APPEND TEST_SOURCES
  threed/Model3DMarkerTest.cpp
)
