# GoogleTest sources of tests/camsetup.
list(APPEND TEST_SOURCES
  camsetup/ApplyToolTest.cpp
  camsetup/FeedsCalculatorTest.cpp
  camsetup/LibraryCutterTest.cpp
  camsetup/SetupFormsTest.cpp
  camsetup/TextOutlineTest.cpp
  camsetup/ToolLibraryControllerTest.cpp
  camsetup/ToolPlanTest.cpp
  camsetup/VCarveJobTest.cpp
  camsetup/VCarveTest.cpp
  camsetup/VCarveToolTest.cpp
  camsetup/VCarveSettingsTest.cpp
)
# Qt widget tests of tests/camsetup.
list(APPEND GUI_TEST_SOURCES
  camsetup/SetupDialogChecksTest.cpp
  camsetup/SetupDialogsTest.cpp
)
list(APPEND GUI_TEST_CLASSES SetupDialogChecksTest SetupDialogsTest)
