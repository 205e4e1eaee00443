# The self-test suites registered in the program, in run order (checked against the registry by a test).
set(QUORVANE_SELF_TEST_SUITES
  runStyleResolutionTests
  runHoldingTabsTests
  runAdvancedCAMTests
  runToolPlanTests
  runOperationEditingTests
  runCAMLeadTests
  runCAMFinishTests
  runToolLibraryTests
  runDeleteDetachTests
  runVCarveTests
  runVCarveJobTests
  runVAngleTests
  runProjectFormatTests
  runFormatVersionTests
  runPostProcessorTests
)
