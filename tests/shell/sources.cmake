# Qt widget tests of tests/shell.
list(APPEND GUI_TEST_SOURCES
  shell/AppControllerTest.cpp
  shell/CAMWindowsTest.cpp
  shell/AutosaveWindowsTest.cpp
  shell/CanvasCommandsTest.cpp
  shell/EditMenuTest.cpp
  shell/GeneratorMenuTest.cpp
  shell/IconToolbarTest.cpp
  shell/InterchangeWindowsTest.cpp
  shell/LanguageMenuTest.cpp
  shell/StockPreviewCommandsTest.cpp
  shell/DimensionCanvasTest.cpp
  shell/SetupWindowsTest.cpp
  shell/Model3DMenuTest.cpp
  shell/ModelImportWindowTest.cpp
)
list(APPEND GUI_TEST_CLASSES GeneratorMenuTest)
list(APPEND GUI_TEST_SOURCES
  shell/EditChecksTest.cpp
)
list(APPEND GUI_TEST_CLASSES EditChecksTest)
list(APPEND GUI_TEST_CLASSES AppControllerTest CAMWindowsTest AutosaveWindowsTest CanvasCommandsTest EditMenuTest
  IconToolbarTest InterchangeWindowsTest LanguageMenuTest StockPreviewCommandsTest DimensionCanvasTest SetupWindowsTest)
list(APPEND GUI_TEST_SOURCES
  shell/ExtrudeMenuTest.cpp
)
list(APPEND GUI_TEST_CLASSES ExtrudeMenuTest)
list(APPEND GUI_TEST_CLASSES Model3DMenuTest)
list(APPEND GUI_TEST_CLASSES ModelImportWindowTest)
list(APPEND GUI_TEST_SOURCES
  shell/ScriptMenuTest.cpp
)
list(APPEND GUI_TEST_CLASSES ScriptMenuTest)
list(APPEND GUI_TEST_SOURCES
  shell/WindowKeysTest.cpp
)
list(APPEND GUI_TEST_CLASSES WindowKeysTest)
list(APPEND GUI_TEST_SOURCES
  shell/UnitWindowsTest.cpp
)
list(APPEND GUI_TEST_CLASSES UnitWindowsTest)
list(APPEND GUI_TEST_SOURCES
  shell/ManualWindowTest.cpp
)
list(APPEND GUI_TEST_CLASSES ManualWindowTest)
list(APPEND GUI_TEST_SOURCES
  shell/MenuKeysTableTest.cpp
)
list(APPEND GUI_TEST_CLASSES MenuKeysTableTest)
list(APPEND GUI_TEST_SOURCES
  shell/WheelFieldsTest.cpp
)
list(APPEND GUI_TEST_CLASSES WheelFieldsTest)
# Also on X11 under Xvfb, where text fields claim keys by the X11 bindings.
list(APPEND GUI_X11_TEST_CLASSES MenuKeysTableTest)
