# Sources of src/generators.
list(APPEND CORE_SOURCES
  generators/AddGenerated.cpp
  generators/FingerBox.cpp
  generators/GeneratorRecord.cpp
  generators/GeneratorRegistry.cpp
  generators/HolePatterns.cpp
  generators/SlotPieces.cpp
  generators/SlotTogether.cpp
  generators/SpurGear.cpp
)
list(APPEND SELFTEST_SOURCES
  generators/selftest/GeneratorSelfTest.cpp
  generators/selftest/SlotTogetherSelfTest.cpp
)
