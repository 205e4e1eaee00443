# GoogleTest sources of tests/document.
list(APPEND TEST_SOURCES
  document/CamBamPrimitivesTest.cpp
  document/DisplayUnitTest.cpp
  document/NumberTextTest.cpp
  document/OperationTest.cpp
  document/ProjectLoadTest.cpp
  document/ProjectSaveTest.cpp
  document/ShapeTest.cpp
  document/Utf8Test.cpp
  document/ValuesTest.cpp
  document/XmlTest.cpp
)
