# GoogleTest sources of tests/camsetup.
list(APPEND TEST_SOURCES
  camsetup/ApplyToolTest.cpp
  camsetup/CAMStyleEnvironmentTest.cpp
  camsetup/CAMValueResolutionTest.cpp
  camsetup/TextOutlineTest.cpp
  camsetup/ToolEntryTest.cpp
  camsetup/ToolLibraryCamBamTest.cpp
  camsetup/ToolLibraryTest.cpp
  camsetup/ToolPlanTest.cpp
  camsetup/VCarveJobTest.cpp
  camsetup/VCarveTest.cpp
  camsetup/VCarveSettingsTest.cpp
)
