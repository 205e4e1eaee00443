# GoogleTest sources of tests/generators.
list(APPEND TEST_SOURCES
  generators/FlipFrameTest.cpp
  generators/GeneratorRecordTest.cpp
  generators/GeneratorRunsTest.cpp
  generators/GeneratorsTest.cpp
  generators/KeyboardSampleTest.cpp
  generators/ReplicateTest.cpp
  generators/SheetLayoutTest.cpp
  generators/SlotTogetherTest.cpp
  generators/TabSwitchTest.cpp
)
