# Sources of src/scripting.
list(APPEND CORE_SOURCES
  scripting/DesignScriptChild.cpp
  scripting/DesignScriptRun.cpp
  scripting/JSValues.cpp
  scripting/ScriptAPI.cpp
  scripting/ScriptCAMNatives.cpp
  scripting/ScriptContour.cpp
  scripting/ScriptFunctions.cpp
  scripting/ScriptMachining.cpp
  scripting/ScriptNatives.cpp
  scripting/ScriptOptions.cpp
  scripting/ScriptPrelude.cpp
  scripting/ScriptStorage.cpp
)
list(APPEND SELFTEST_SOURCES
  scripting/selftest/ScriptSelfTest.cpp
)
# The contour distance loop runs on vector registers only when the compiler may ignore floating-point
# exception flags, which nothing here reads.
set_source_files_properties(scripting/ScriptContour.cpp PROPERTIES COMPILE_OPTIONS -fno-trapping-math)
