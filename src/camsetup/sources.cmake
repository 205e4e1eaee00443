# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/CAMStyleEnvironment.cpp
  camsetup/CAMStyleResolution.cpp
  camsetup/ToolEntry.cpp
  camsetup/ToolLibrary.cpp
  camsetup/ToolLibraryCamBam.cpp
)
