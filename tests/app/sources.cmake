# GoogleTest sources of tests/app.
list(APPEND TEST_SOURCES
  app/DocumentSessionTest.cpp
  app/EditCommandsTest.cpp
  app/FileCommandsTest.cpp
  app/SessionFilesTest.cpp
  app/SessionLaunchTest.cpp
  app/SessionPromptTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  app/gui/AppControllerTest.cpp
  app/gui/EditMenuTest.cpp
)
list(APPEND GUI_TEST_CLASSES AppControllerTest EditMenuTest)
