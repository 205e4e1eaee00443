# GoogleTest sources of tests/app.
list(APPEND TEST_SOURCES
  app/AutosaveSchedulerTest.cpp
  app/DocumentSessionTest.cpp
  app/DocumentTextTest.cpp
  app/EditCommandsTest.cpp
  app/EditTrialTest.cpp
  app/FileCommandsTest.cpp
  app/HelpCommandsTest.cpp
  app/InterchangeCommandsTest.cpp
  app/SessionBackgroundLoadTest.cpp
  app/SessionFilesTest.cpp
  app/SessionLaunchTest.cpp
  app/SessionOptionsTest.cpp
  app/SessionPromptTest.cpp
  app/UiCaptureTest.cpp
)
list(APPEND TEST_SOURCES
  app/CAMRunnerTest.cpp
  app/InchDisplayTest.cpp
  app/LayoutCommandsTest.cpp
  app/MachineProfileModelTest.cpp
  app/NCExportTest.cpp
  app/NCPreviewSourceTest.cpp
  app/StockCommandsTest.cpp
  app/SetupCommandsTest.cpp
  app/Machining3DControllerTest.cpp
  app/Model3DCommandsTest.cpp
  app/ProgramClashTest.cpp
  app/MessageLanguageTest.cpp
  app/ModelImportTest.cpp
)
# Qt widget tests of tests/app/gui: the window offscreen, its OpenGL view under Xvfb.
list(APPEND GUI_TEST_SOURCES
  app/gui/ClashQuestionTest.cpp
  app/gui/Machining3DWindowTest.cpp
  app/gui/ModelImportDialogsTest.cpp
  app/gui/PartWindowTest.cpp
)
list(APPEND GUI_TEST_CLASSES ClashQuestionTest)
list(APPEND GUI_TEST_CLASSES Machining3DWindowTest)
list(APPEND GUI_TEST_CLASSES ModelImportDialogsTest)
list(APPEND GUI_GL_TEST_CLASSES Machining3DGLTest)
list(APPEND GUI_TEST_CLASSES PartWindowTest)
list(APPEND GUI_GL_TEST_CLASSES PartGLTest)
list(APPEND TEST_SOURCES
  app/ExtrudeCommandsTest.cpp
  app/PartControllerTest.cpp
)
list(APPEND TEST_SOURCES
  app/ScriptControllerTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  app/gui/ScriptWindowTest.cpp
)
list(APPEND GUI_TEST_CLASSES ScriptWindowTest)
# Scripted capture runs of the program (app/ui_capture_runs.py), one CTest test per case.
list(APPEND UI_CAPTURE_RUNS
  frame-empty frame-unknown window window-without-png typed movestep inches keys distance slots generators
  adv sys dogbone sketch extrude shapeinfo shapeinfo-no-ids shapeinfo-unset inspector inspector-unknown-op
  inspector-library-tool treemenu paths paths-refused part part-without-extrusions machining3d
  machining3d-warning machining3d-without-model vcarve
)
