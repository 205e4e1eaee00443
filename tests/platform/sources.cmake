# GoogleTest sources of tests/platform.
list(APPEND TEST_SOURCES
  platform/FilesTest.cpp
  platform/OrderedParallelTest.cpp
  platform/SettingsTest.cpp
)
