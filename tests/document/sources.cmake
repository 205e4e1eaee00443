# Tests of src/document.
list(APPEND TEST_SOURCES
  document/OperationTest.cpp
  document/ProjectLoadTest.cpp
  document/ProjectSaveTest.cpp
  document/ShapeTest.cpp
)
