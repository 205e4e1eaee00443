# GoogleTest sources of tests/generators.
list(APPEND TEST_SOURCES
  generators/GeneratorRecordTest.cpp
  generators/GeneratorsTest.cpp
  generators/SlotTogetherTest.cpp
)
