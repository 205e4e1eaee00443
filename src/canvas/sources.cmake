# Sources of src/canvas.
list(APPEND CORE_SOURCES
  canvas/CanvasInput.cpp
  canvas/CanvasLayout.cpp
  canvas/CanvasMenu.cpp
  canvas/CanvasSamples.cpp
  canvas/CanvasState.cpp
  canvas/CanvasText.cpp
  canvas/CanvasToolpath.cpp
  canvas/DraftEngine.cpp
  canvas/DraftingCommands.cpp
  canvas/MeasuredTarget.cpp
  canvas/NavigationControls.cpp
  canvas/SketchEditCommands.cpp
  canvas/SnapEngine.cpp
  canvas/ViewportCamera.cpp
  canvas/DimensionLayout.cpp
  canvas/DimensionTool.cpp
  canvas/ConstraintTools.cpp
  canvas/DimensionCommands.cpp
  canvas/CanvasModels.cpp
  canvas/CanvasPreparation.cpp
)
list(APPEND SELFTEST_SOURCES
  canvas/selftest/CameraSelfTest.cpp
  canvas/selftest/DraftingSelfTest.cpp
  canvas/selftest/DraftTypedSelfTest.cpp
)
list(APPEND GUI_SOURCES
  canvas/gui/CanvasTextPainter.cpp
  canvas/gui/DraftingBar.cpp
  canvas/gui/DrawingView.cpp
  canvas/gui/DrawingViewInput.cpp
  canvas/gui/DimensionPainter.cpp
  canvas/gui/InPlaceField.cpp
  canvas/gui/SketchEditPainter.cpp
  canvas/gui/ModelPainter.cpp
  canvas/gui/OutlinePainter.cpp
)
