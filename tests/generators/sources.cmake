# Tests of src/generators.
list(APPEND TEST_SOURCES
  generators/FlipFrameTest.cpp
  generators/ReplicateTest.cpp
  generators/SheetLayoutTest.cpp
  generators/TabSwitchTest.cpp
)
