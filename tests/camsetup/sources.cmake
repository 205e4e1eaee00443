# Tests of src/camsetup.
list(APPEND TEST_SOURCES
  camsetup/ToolPlanTest.cpp
)
