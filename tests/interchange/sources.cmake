# GoogleTest sources of tests/interchange.
list(APPEND TEST_SOURCES
  interchange/CompareNCTest.cpp
  interchange/DXFCopiesTest.cpp
  interchange/DXFDamageTest.cpp
  interchange/DXFDoubledTest.cpp
  interchange/DXFExportTest.cpp
  interchange/DXFFullTurnTest.cpp
  interchange/DXFImportOracleTest.cpp
  interchange/DXFImportTest.cpp
  interchange/DXFMutationTest.cpp
  interchange/DXFPaperSpaceTest.cpp
  interchange/DXFReaderTest.cpp
  interchange/DXFReportTest.cpp
  interchange/InterchangeSelfTestsTest.cpp
  interchange/LibreCADOracleTest.cpp
  interchange/NCLevelTest.cpp
  interchange/RoundTripTest.cpp
)
