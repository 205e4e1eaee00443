# Sources of src/scripting.
list(APPEND CORE_SOURCES
  scripting/DesignScriptRun.cpp
  scripting/JSValues.cpp
  scripting/ScriptAPI.cpp
  scripting/ScriptMachining.cpp
  scripting/ScriptNatives.cpp
  scripting/ScriptPrelude.cpp
  scripting/ScriptStorage.cpp
)
list(APPEND SELFTEST_SOURCES
  scripting/selftest/ScriptSelfTest.cpp
)
