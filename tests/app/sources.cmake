# GoogleTest sources of tests/app.
list(APPEND TEST_SOURCES
  app/AutosaveSchedulerTest.cpp
  app/DocumentSessionTest.cpp
  app/DocumentTextTest.cpp
  app/EditCommandsTest.cpp
  app/FileCommandsTest.cpp
  app/HelpCommandsTest.cpp
  app/InterchangeCommandsTest.cpp
  app/SessionBackgroundLoadTest.cpp
  app/SessionFilesTest.cpp
  app/SessionLaunchTest.cpp
  app/SessionOptionsTest.cpp
  app/SessionPromptTest.cpp
)
list(APPEND TEST_SOURCES
  app/CAMRunnerTest.cpp
  app/LayoutCommandsTest.cpp
  app/MachineProfileModelTest.cpp
  app/NCExportTest.cpp
  app/NCPreviewSourceTest.cpp
  app/StockCommandsTest.cpp
  app/SetupCommandsTest.cpp
)
