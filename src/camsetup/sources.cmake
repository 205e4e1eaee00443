# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/FontFaces.cpp
  camsetup/TextOutline.cpp
  camsetup/CAMStyleEnvironment.cpp
  camsetup/CAMStyleResolution.cpp
  camsetup/CAMValueResolution.cpp
  camsetup/StyleResolutionSelfTest.cpp
  camsetup/ToolEntry.cpp
  camsetup/ToolLibrary.cpp
  camsetup/ToolLibraryCamBam.cpp
)
