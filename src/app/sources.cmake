# Sources of src/app.
list(APPEND CORE_SOURCES
  app/DocumentSession.cpp
  app/SessionFiles.cpp
  app/SessionLaunch.cpp
  app/SnapshotHistory.cpp
)
list(APPEND GUI_SOURCES
  app/gui/AppController.cpp
  app/gui/GuiStart.cpp
  app/gui/MainMenu.cpp
  app/gui/ViewCommands.cpp
)
