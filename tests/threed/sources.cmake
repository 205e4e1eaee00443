# Tests of src/threed.
list(APPEND TEST_SOURCES
  threed/ExtrudeFeatureTest.cpp
  threed/ExtrudeOperationTest.cpp
  threed/Machining3DWriterTest.cpp
  threed/PartHeightmapTest.cpp
  threed/StockSetupTest.cpp
)
