# GoogleTest sources of tests/camsetup.
list(APPEND TEST_SOURCES
  camsetup/ApplyToolTest.cpp
  camsetup/FeedsCalculatorTest.cpp
  camsetup/TextOutlineTest.cpp
  camsetup/ToolPlanTest.cpp
  camsetup/VCarveJobTest.cpp
  camsetup/VCarveTest.cpp
  camsetup/VCarveSettingsTest.cpp
)
