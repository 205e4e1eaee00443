# Tests of src/camsetup.
list(APPEND TEST_SOURCES
  camsetup/TextOutlineTest.cpp
)
