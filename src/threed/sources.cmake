# Sources of src/threed.
list(APPEND CORE_SOURCES
  threed/ExtrudeFeature.cpp
  threed/ExtrudeOperation.cpp
  threed/Machining3DWriter.cpp
  threed/PartHeightmap.cpp
  threed/StockSetup.cpp
)
list(APPEND SELFTEST_SOURCES
  threed/selftest/BossSelfTest.cpp
  threed/selftest/ExtrudeSelfTest.cpp
)
