# Sources of src/cam.
list(APPEND CORE_SOURCES
  cam/CAMValidation.cpp
  cam/CreateOperation.cpp
  cam/Drill.cpp
  cam/Engrave.cpp
  cam/Generate.cpp
  cam/GenerateHeader.cpp
  cam/GenerateParameters.cpp
  cam/HoldingTabContours.cpp
  cam/HoldingTabCoverage.cpp
  cam/HoldingTabSettings.cpp
  cam/HoldingTabsEngine.cpp
  cam/Mach3.cpp
  cam/NCBody.cpp
  cam/PathBuilder.cpp
  cam/PathEntries.cpp
  cam/PathOrder.cpp
  cam/Pocket.cpp
  cam/Profile.cpp
  cam/RegionRules.cpp
  cam/RingTools.cpp
  cam/Schedule.cpp
  cam/ShapeContours.cpp
  cam/SpatialIndex.cpp
  cam/ToolProfiles.cpp
)
list(APPEND SELFTEST_SOURCES
  cam/selftest/AdvancedCAMSelfTest.cpp
  cam/selftest/CAMFinishSelfTest.cpp
  cam/selftest/CAMLeadSelfTest.cpp
  cam/selftest/CAMOperationsSelfTest.cpp
  cam/selftest/HoldingTabsSelfTest.cpp
)
# Widgets of src/cam/gui.
list(APPEND GUI_SOURCES
  cam/gui/RegionComparisonView.cpp
)
