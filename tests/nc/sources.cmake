# Tests of src/nc.
list(APPEND TEST_SOURCES
  nc/StockHeightmapTest.cpp
  nc/StockCutOracleTest.cpp
  nc/StockMeshTest.cpp
  nc/StockSimulationTest.cpp
)
