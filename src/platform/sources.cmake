# Sources of src/platform.
list(APPEND CORE_SOURCES
  platform/Files.cpp
  platform/Settings.cpp
)
