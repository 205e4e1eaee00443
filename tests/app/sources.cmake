# GoogleTest sources of tests/app.
list(APPEND TEST_SOURCES
  app/AutosaveSchedulerTest.cpp
  app/DocumentSessionTest.cpp
  app/EditCommandsTest.cpp
  app/FileCommandsTest.cpp
  app/HelpCommandsTest.cpp
  app/SessionFilesTest.cpp
  app/SessionLaunchTest.cpp
  app/SessionOptionsTest.cpp
  app/SessionPromptTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  app/gui/AppControllerTest.cpp
  app/gui/AutosaveWindowsTest.cpp
  app/gui/CanvasCommandsTest.cpp
  app/gui/EditMenuTest.cpp
  app/gui/LanguageMenuTest.cpp
)
list(APPEND GUI_TEST_CLASSES AppControllerTest AutosaveWindowsTest CanvasCommandsTest EditMenuTest LanguageMenuTest)
