# Sources of src/generators.
list(APPEND CORE_SOURCES
  generators/FlipFrame.cpp
  generators/Replicate.cpp
  generators/SheetLayout.cpp
  generators/TabSwitch.cpp
)
list(APPEND SELFTEST_SOURCES
  generators/selftest/FlipFrameSelfTest.cpp
  generators/selftest/MissingFeaturesSelfTest.cpp
  generators/selftest/NestingSelfTest.cpp
  generators/selftest/PieceOrderSelfTest.cpp
  generators/selftest/ProfileTabsFormSelfTest.cpp
)
