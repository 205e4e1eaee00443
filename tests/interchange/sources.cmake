# GoogleTest sources of tests/interchange.
list(APPEND TEST_SOURCES
  interchange/DXFImportTest.cpp
  interchange/DXFReaderTest.cpp
)
