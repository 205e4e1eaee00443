# Tests of src/threed.
list(APPEND TEST_SOURCES
  threed/Machining3DWriterTest.cpp
  threed/MeshPlacementTest.cpp
  threed/Models3DTest.cpp
  threed/ReliefCacheTest.cpp
  threed/ReliefTest.cpp
  threed/STLFileTest.cpp
)
