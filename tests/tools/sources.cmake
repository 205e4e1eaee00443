# GoogleTest sources of tests/tools.
list(APPEND TEST_SOURCES
  tools/CAMStyleEnvironmentTest.cpp
  tools/CAMValueResolutionTest.cpp
  tools/CutterShapeTest.cpp
  tools/ToolEntryTest.cpp
  tools/ToolLibraryCamBamTest.cpp
  tools/ToolLibraryTest.cpp
)
