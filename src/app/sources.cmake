# Sources of src/app.
list(APPEND CORE_SOURCES
  app/AutosaveScheduler.cpp
  app/DocumentSession.cpp
  app/HelpCommands.cpp
  app/Links.cpp
  app/SessionFiles.cpp
  app/SessionLaunch.cpp
  app/SnapshotHistory.cpp
)
list(APPEND GUI_SOURCES
  app/gui/AppController.cpp
  app/gui/CreditsWindow.cpp
  app/gui/HelpMenu.cpp
  app/gui/GuiStart.cpp
  app/gui/MainMenu.cpp
)
