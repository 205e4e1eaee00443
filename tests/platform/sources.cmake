# GoogleTest sources of tests/platform.
list(APPEND TEST_SOURCES
  platform/CAMCancellationTest.cpp
  platform/FilesTest.cpp
  platform/OrderedParallelTest.cpp
  platform/SettingsTest.cpp
)
