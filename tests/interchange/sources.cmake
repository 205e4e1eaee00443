# GoogleTest sources of tests/interchange.
list(APPEND TEST_SOURCES
  interchange/CompareNCTest.cpp
  interchange/DXFDamageTest.cpp
  interchange/DXFExportTest.cpp
  interchange/DXFImportOracleTest.cpp
  interchange/DXFImportTest.cpp
  interchange/DXFReaderTest.cpp
  interchange/InterchangeSelfTestsTest.cpp
  interchange/NCLevelTest.cpp
  interchange/RoundTripTest.cpp
)
