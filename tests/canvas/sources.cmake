# GoogleTest sources of tests/canvas.
list(APPEND TEST_SOURCES
  canvas/CanvasLayoutTest.cpp
  canvas/CanvasStateTest.cpp
  canvas/DraftEngineTest.cpp
  canvas/DraftingCommandsTest.cpp
  canvas/MeasuredTargetTest.cpp
  canvas/SnapEngineTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  canvas/gui/DraftingBarTest.cpp
  canvas/gui/DrawingViewTest.cpp
)
list(APPEND GUI_TEST_CLASSES DraftingBarTest DrawingViewTest)
