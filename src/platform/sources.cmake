# Sources of src/platform.
list(APPEND CORE_SOURCES
  platform/CAMError.cpp
  platform/Cores.cpp
  platform/Files.cpp
  platform/Loc.cpp
  platform/Settings.cpp
)
