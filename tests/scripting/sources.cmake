# Tests of src/scripting.
list(APPEND TEST_SOURCES
  scripting/DesignScriptRunTest.cpp
  scripting/ScriptExamplesTest.cpp
  scripting/ScriptLimitsTest.cpp
  scripting/ScriptMachiningTest.cpp
  scripting/ScriptNativesTest.cpp
  scripting/ScriptOptionsTest.cpp
  scripting/ScriptRefusalsTest.cpp
  scripting/ScriptStorageTest.cpp
  scripting/ScriptTabsTest.cpp
)
