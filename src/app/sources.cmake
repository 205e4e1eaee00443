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
