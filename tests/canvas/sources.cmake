# GoogleTest sources of tests/canvas.
list(APPEND TEST_SOURCES
  canvas/CanvasInputTest.cpp
  canvas/CanvasLayoutTest.cpp
  canvas/CanvasStateTest.cpp
  canvas/CanvasTextTest.cpp
  canvas/DraftEngineTest.cpp
  canvas/DraftingCommandsTest.cpp
  canvas/MeasuredTargetTest.cpp
  canvas/NavigationControlsTest.cpp
  canvas/SketchEditCommandsTest.cpp
  canvas/SnapEngineTest.cpp
  canvas/DimensionLayoutTest.cpp
  canvas/DimensionToolTest.cpp
  canvas/ConstraintToolsTest.cpp
  canvas/DimensionCommandsTest.cpp
  canvas/CanvasModelsTest.cpp
)
list(APPEND GUI_TEST_SOURCES
  canvas/gui/DraftingBarTest.cpp
  canvas/gui/DrawingViewInputTest.cpp
  canvas/gui/DrawingViewTest.cpp
  canvas/gui/InPlaceFieldTest.cpp
  canvas/gui/ModelCanvasTest.cpp
)
list(APPEND GUI_TEST_CLASSES DraftingBarTest DrawingViewInputTest DrawingViewTest InPlaceFieldTest)
list(APPEND GUI_TEST_CLASSES ModelCanvasTest)
