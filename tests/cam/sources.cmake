# Tests of src/cam.
list(APPEND TEST_SOURCES
  cam/CAMCancellationTest.cpp
  cam/NCBodyTest.cpp
)
