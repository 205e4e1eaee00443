# Sources of src/cli (main.cpp belongs to the executable).
list(APPEND CORE_SOURCES
  cli/AuditMode.cpp
  cli/CommandLine.cpp
  cli/DemoMode.cpp
  cli/ExportMode.cpp
  cli/NamedErrors.cpp
  cli/SelfTest.cpp
  cli/SelfTestBuiltIn.cpp
  cli/SelfTestChecks.cpp
  cli/SelfTestCorpus.cpp
  cli/SelfTestRegistry.cpp
)
