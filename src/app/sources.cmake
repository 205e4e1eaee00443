# Sources of src/app.
list(APPEND CORE_SOURCES
  app/AutosaveScheduler.cpp
  app/ClipboardCommands.cpp
  app/DocumentSession.cpp
  app/EditCommands.cpp
  app/HelpCommands.cpp
  app/Links.cpp
  app/SessionFiles.cpp
  app/SessionLaunch.cpp
  app/SessionOptions.cpp
  app/SnapshotHistory.cpp
)
list(APPEND GUI_SOURCES
  app/gui/AppController.cpp
  app/gui/AppControllerDrafting.cpp
  app/gui/AppControllerEdits.cpp
  app/gui/CreditsWindow.cpp
  app/gui/HelpMenu.cpp
  app/gui/LanguageMenu.cpp
  app/gui/GuiStart.cpp
  app/gui/MainMenu.cpp
  app/gui/ViewCommands.cpp
)
