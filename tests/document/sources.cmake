# Tests of src/document.
list(APPEND TEST_SOURCES
  document/DisplayUnitTest.cpp
)
