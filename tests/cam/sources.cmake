# Tests of src/cam.
list(APPEND TEST_SOURCES
  cam/RingToolsTest.cpp
  cam/CAMCancellationTest.cpp
  cam/NCBodyTest.cpp
)
