# Sources of src/platform.
list(APPEND CORE_SOURCES
  platform/CAMCancellation.cpp
  platform/Base64.cpp
  platform/CAMError.cpp
  platform/Cores.cpp
  platform/DamagedFile.cpp
  platform/Files.cpp
  platform/LargeBuffer.cpp
  platform/Loc.cpp
  platform/RunControl.cpp
  platform/Settings.cpp
  platform/ThreadBudget.cpp
)
