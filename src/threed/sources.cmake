# Sources of src/threed.
list(APPEND CORE_SOURCES
  threed/DropCutter.cpp
  threed/ExtrudeFeature.cpp
  threed/ExtrudeOperation.cpp
  threed/Finishing3D.cpp
  threed/JumpRefinement.cpp
  threed/Machining3D.cpp
  threed/Machining3DWriter.cpp
  threed/Machining3DQuality.cpp
  threed/Machining3DSettings.cpp
  threed/MeshPlacement.cpp
  threed/MeshSeams.cpp
  threed/ModelPrograms.cpp
  threed/Models3D.cpp
  threed/PartHeightmap.cpp
  threed/Relief.cpp
  threed/RestMachining.cpp
  threed/Roughing3D.cpp
  threed/ReliefCache.cpp
  threed/ReliefModel.cpp
  threed/STLFile.cpp
  threed/StockSetup.cpp
)
list(APPEND SELFTEST_SOURCES
  threed/selftest/BossSelfTest.cpp
  threed/selftest/ExtrudeSelfTest.cpp
  threed/selftest/LayFlatSelfTest.cpp
  threed/selftest/Machining3DSelfTest.cpp
  threed/selftest/RestMachiningSelfTest.cpp
)
list(APPEND CORE_SOURCES
  threed/ExtrudeForm.cpp
)
# Dialogs of src/threed/gui.
list(APPEND GUI_SOURCES
  threed/gui/ExtrudeDialog.cpp
)
