# Sources of src/tools.
list(APPEND CORE_SOURCES
  tools/CAMStyleEnvironment.cpp
  tools/CAMStyleResolution.cpp
  tools/CAMRunContext.cpp
  tools/CAMValueResolution.cpp
  tools/CutterShape.cpp
  tools/ToolEntry.cpp
  tools/ToolLibrary.cpp
  tools/ToolLibraryCamBam.cpp
)
list(APPEND SELFTEST_SOURCES
  tools/selftest/SampleTools.cpp
  tools/selftest/StyleResolutionSelfTest.cpp
  tools/selftest/ToolLibrarySelfTest.cpp
)
