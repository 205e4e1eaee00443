# Tests of src/nc.
list(APPEND TEST_SOURCES
  nc/GCodeWordsTest.cpp
  nc/MachineProfileTest.cpp
  nc/PostArcGuardTest.cpp
  nc/PostProcessorTest.cpp
  nc/ProgramCheckTest.cpp
  nc/Rs274OracleTest.cpp
  nc/SamplePrograms.cpp
  nc/StockCheckTest.cpp
  nc/StockCutOracleTest.cpp
  nc/StockHeightmapTest.cpp
  nc/StockMeshTest.cpp
  nc/StockPreviewTest.cpp
  nc/StockSimulationTest.cpp
  nc/TurntableCameraTest.cpp
)
# Qt widget tests of tests/nc/gui: the OpenGL view runs under Xvfb (GUI_GL_TEST_CLASSES).
list(APPEND GUI_TEST_SOURCES
  nc/gui/StockPreviewGLTest.cpp
)
list(APPEND GUI_GL_TEST_CLASSES StockPreviewGLTest)
