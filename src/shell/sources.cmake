# Sources of src/shell: the main window, its menus and the controller that wires canvas, tree and panels.
list(APPEND GUI_SOURCES
  shell/AppController.cpp
  shell/AppControllerCAM.cpp
  shell/AppControllerDrafting.cpp
  shell/AppControllerEdits.cpp
  shell/AppControllerGenerators.cpp
  shell/AppControllerInterchange.cpp
  shell/AppControllerPanels.cpp
  shell/AppControllerSetup.cpp
  shell/AppControllerSketchEdits.cpp
  shell/AppControllerStock.cpp
  shell/AppControllerDimensions.cpp
  shell/CreditsWindow.cpp
  shell/HelpMenu.cpp
  shell/IconToolbar.cpp
  shell/LanguageMenu.cpp
  shell/ManualWindow.cpp
  shell/GuiStart.cpp
  shell/MainMenu.cpp
  shell/ViewCommands.cpp
)
list(APPEND GUI_SOURCES
  shell/AppControllerExtrude.cpp
)
list(APPEND GUI_SOURCES
  shell/AppControllerScript.cpp
  shell/UiCaptureDriver.cpp
  shell/UiCaptureParts.cpp
  shell/UiCaptureScenarios.cpp
)
