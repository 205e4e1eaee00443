# Sources of src/app.
list(APPEND CORE_SOURCES
  app/AutosaveScheduler.cpp
  app/ClipboardCommands.cpp
  app/DocumentSession.cpp
  app/EditCommands.cpp
  app/EditTrial.cpp
  app/HelpCommands.cpp
  app/InterchangeCommands.cpp
  app/Links.cpp
  app/SessionFiles.cpp
  app/SessionLaunch.cpp
  app/SessionOptions.cpp
  app/SnapshotHistory.cpp
  app/StockCommands.cpp
  app/UiCapture.cpp
)
list(APPEND CORE_SOURCES
  app/CAMRunner.cpp
  app/LayoutCommands.cpp
  app/MachineProfileModel.cpp
  app/NCExport.cpp
  app/NCPreviewSource.cpp
  app/SetupCommands.cpp
  app/Machining3DController.cpp
  app/Machining3DForm.cpp
  app/Model3DCommands.cpp
  app/ModelImport.cpp
)
# Windows of src/app/gui.
list(APPEND GUI_SOURCES
  app/gui/CAMWindows.cpp
  app/gui/MachineProfileDialog.cpp
  app/gui/SimulationPartDialog.cpp
  app/gui/Machining3DWindow.cpp
  app/gui/ModelImportDialogs.cpp
  app/gui/PartWindow.cpp
  app/gui/FormRows.cpp
)
list(APPEND CORE_SOURCES
  app/ExtrudeCommands.cpp
  app/PartController.cpp
)
list(APPEND CORE_SOURCES
  app/ScriptController.cpp
)
list(APPEND GUI_SOURCES
  app/gui/ScriptWindow.cpp
)
