# Tests of src/nc.
list(APPEND TEST_SOURCES
  nc/MachineProfileTest.cpp
  nc/PostArcGuardTest.cpp
  nc/PostProcessorTest.cpp
  nc/ProgramCheckTest.cpp
  nc/Rs274OracleTest.cpp
  nc/SamplePrograms.cpp
  nc/StockCutOracleTest.cpp
  nc/StockHeightmapTest.cpp
  nc/StockMeshTest.cpp
  nc/StockSimulationTest.cpp
)
