# Tests of src/threed.
list(APPEND TEST_SOURCES
  threed/DropCutterTest.cpp
  threed/ExactDropCutterTest.cpp
  threed/ExtrudeFeatureTest.cpp
  threed/ExtrudeOperationTest.cpp
  threed/Finishing3DTest.cpp
  threed/JumpRefinementTest.cpp
  threed/Machining3DQualityTest.cpp
  threed/Machining3DTest.cpp
  threed/Machining3DSettingsTest.cpp
  threed/Machining3DWriterTest.cpp
  threed/MeshAuditTest.cpp
  threed/MeshPlacementTest.cpp
  threed/Models3DTest.cpp
  threed/PartHeightmapTest.cpp
  threed/Roughing3DTest.cpp
  threed/ReliefCacheTest.cpp
  threed/ReliefTest.cpp
  threed/RestMachiningTest.cpp
  threed/STLFileTest.cpp
  threed/StockSetupTest.cpp
)
list(APPEND TEST_SOURCES
  threed/ExtrudeFormTest.cpp
)
# Qt widget tests of tests/threed/gui.
list(APPEND GUI_TEST_SOURCES
  threed/gui/ExtrudeDialogTest.cpp
)
list(APPEND GUI_TEST_CLASSES ExtrudeDialogTest)
