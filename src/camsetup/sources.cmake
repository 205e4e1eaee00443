# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/ApplyTool.cpp
  camsetup/CAMSetupForm.cpp
  camsetup/FeedsCalculator.cpp
  camsetup/FontFaces.cpp
  camsetup/FontFamilies.cpp
  camsetup/HoldingTabsForm.cpp
  camsetup/LibraryCutter.cpp
  camsetup/OperationCutter.cpp
  camsetup/SetupForms.cpp
  camsetup/TextOutline.cpp
  camsetup/ToolLibraryController.cpp
  camsetup/ToolNumbers.cpp
  camsetup/ToolPlan.cpp
  camsetup/VCarveTool.cpp
  camsetup/VCarve.cpp
  camsetup/VCarveForm.cpp
  camsetup/VCarveJobs.cpp
  camsetup/VCarveSettings.cpp
)
list(APPEND SELFTEST_SOURCES
  camsetup/selftest/ToolPlanSelfTest.cpp
  camsetup/selftest/VAngleSelfTest.cpp
  camsetup/selftest/VCarveJobSelfTest.cpp
  camsetup/selftest/VCarveSelfTest.cpp
)
# Windows of src/camsetup/gui.
list(APPEND GUI_SOURCES
  camsetup/gui/SetupDialogs.cpp
  camsetup/gui/ToolLibraryWindow.cpp
)
