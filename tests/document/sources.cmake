# GoogleTest sources of tests/document.
list(APPEND TEST_SOURCES
  document/AutosaveStoreTest.cpp
  document/CADDimensionTest.cpp
  document/CamBamPrimitivesTest.cpp
  document/ConstraintKeysTest.cpp
  document/DimensionMarkerTest.cpp
  document/DisplayUnitTest.cpp
  document/IDOrderTest.cpp
  document/Model3DMarkerTest.cpp
  document/NamedErrorsTest.cpp
  document/NumberTextTest.cpp
  document/OperationEditsTest.cpp
  document/OperationTest.cpp
  document/ProjectEditsTest.cpp
  document/ProjectLayoutTest.cpp
  document/ProjectLoadTest.cpp
  document/ProjectSaveTest.cpp
  document/RegularPolygonTest.cpp
  document/RemovedReferencesTest.cpp
  document/ShapeClipboardTest.cpp
  document/ShapeEditsTest.cpp
  document/ShapeTest.cpp
  document/UnitConversionTest.cpp
  document/Utf8Test.cpp
  document/ValuesTest.cpp
  document/XmlTest.cpp
)
