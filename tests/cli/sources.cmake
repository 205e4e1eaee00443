# GoogleTest sources of tests/cli.
list(APPEND TEST_SOURCES
  cli/AuditModeTest.cpp
  cli/CommandLineTest.cpp
  cli/CompareNcOracleTest.cpp
  cli/CompareNcPropertyTest.cpp
  cli/DamagedModelEntriesTest.cpp
  cli/DefaultPassCuttersTest.cpp
  cli/ExportModeTest.cpp
  cli/ExportNcOracleTest.cpp
  cli/InterchangeModesTest.cpp
  cli/KeptCutterTest.cpp
  cli/OutputOverInputTest.cpp
  cli/ProjectWritersTest.cpp
  cli/ReportNamesTest.cpp
  cli/Machining3DModesTest.cpp
  cli/ScriptMachiningAuditTest.cpp
  cli/ScriptModeTest.cpp
  cli/SelfTestBuiltInTest.cpp
  cli/SelfTestCorpusTest.cpp
  cli/StoredOperationRefusalsTest.cpp
  cli/StoredRecordsTableTest.cpp
  cli/UncutContoursTableTest.cpp
)
