# Sources of src/generators.
list(APPEND CORE_SOURCES
  generators/AddGenerated.cpp
  generators/FingerBox.cpp
  generators/FlipFrame.cpp
  generators/GeneratorRecord.cpp
  generators/GeneratorRegistry.cpp
  generators/GeneratorRuns.cpp
  generators/HolePatterns.cpp
  generators/Replicate.cpp
  generators/SheetLayout.cpp
  generators/SlotForms.cpp
  generators/SlotPieces.cpp
  generators/SlotTogether.cpp
  generators/SpurGear.cpp
  generators/TabSwitch.cpp
)
list(APPEND SELFTEST_SOURCES
  generators/selftest/FlipFrameSelfTest.cpp
  generators/selftest/GeneratorSelfTest.cpp
  generators/selftest/MissingFeaturesSelfTest.cpp
  generators/selftest/NestingSelfTest.cpp
  generators/selftest/PieceOrderSelfTest.cpp
  generators/selftest/ProfileTabsFormSelfTest.cpp
  generators/selftest/SlotTogetherSelfTest.cpp
)
