# GoogleTest sources of tests/platform.
list(APPEND TEST_SOURCES
  platform/OrderedParallelTest.cpp
  platform/SettingsTest.cpp
)
