# Sources of src/threed.
list(APPEND CORE_SOURCES
  threed/Machining3DWriter.cpp
  threed/MeshPlacement.cpp
  threed/Models3D.cpp
  threed/Relief.cpp
  threed/ReliefCache.cpp
  threed/ReliefModel.cpp
  threed/STLFile.cpp
)
list(APPEND SELFTEST_SOURCES
  threed/selftest/LayFlatSelfTest.cpp
)
