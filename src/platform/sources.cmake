# Sources of src/platform.
list(APPEND CORE_SOURCES
  platform/Cores.cpp
  platform/DamagedFile.cpp
  platform/Files.cpp
  platform/Settings.cpp
)
