# Sources of src/cli (main.cpp belongs to the executable).
list(APPEND CLI_SOURCES
  cli/AuditMode.cpp
  cli/CommandLine.cpp
  cli/DemoMode.cpp
  cli/ExportMode.cpp
  cli/InterchangeModes.cpp
  cli/Machining3DModes.cpp
  cli/ScriptMode.cpp
)
list(APPEND SELFTEST_SOURCES
  cli/selftest/SelfTest.cpp
  cli/selftest/SelfTestBuiltIn.cpp
  cli/selftest/SelfTestCorpus.cpp
  cli/selftest/SelfTestRegistry.cpp
)
