# Tests of src/cam.
list(APPEND TEST_SOURCES
  cam/CAMSelfTestsTest.cpp
  cam/CAMValidationTest.cpp
  cam/CreateOperationTest.cpp
  cam/CutPlanTest.cpp
  cam/DrillTest.cpp
  cam/GenerateOracleTest.cpp
  cam/GenerateSetupTest.cpp
  cam/GenerateTest.cpp
  cam/HoldingTabCoverageTest.cpp
  cam/HoldingTabsEngineTest.cpp
  cam/HoldingTabsSelfTestTest.cpp
  cam/Mach3Test.cpp
  cam/MoveLimitTest.cpp
  cam/NCBodyTest.cpp
  cam/PathBuilderTest.cpp
  cam/PathEntriesTest.cpp
  cam/PathOrderTest.cpp
  cam/RegionRulesTest.cpp
  cam/RingToolsTest.cpp
)
