# GoogleTest sources of tests/platform.
list(APPEND TEST_SOURCES
  platform/SettingsTest.cpp
)
