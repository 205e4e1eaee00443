# Sources of src/document.
list(APPEND CORE_SOURCES
  document/AutosaveStore.cpp
  document/CamBamPrimitives.cpp
  document/DisplayUnit.cpp
  document/DrawingNumber.cpp
  document/LinkKeys.cpp
  document/Matrix.cpp
  document/Model3DMarker.cpp
  document/NamedErrors.cpp
  document/NcNumber.cpp
  document/NumberText.cpp
  document/Operation.cpp
  document/OperationEdits.cpp
  document/ParameterChoices.cpp
  document/PolylineKinds.cpp
  document/Project.cpp
  document/ProjectEdits.cpp
  document/ProjectFormat.cpp
  document/RegularPolygon.cpp
  document/RemovedReferences.cpp
  document/Shape.cpp
  document/ShapeClipboard.cpp
  document/ShapeEdits.cpp
  document/TextLines.cpp
  document/UnitConversion.cpp
  document/Utf8.cpp
  document/V.cpp
  document/Xml.cpp
  document/XmlElement.cpp
  document/XmlLayout.cpp
)
list(APPEND SELFTEST_SOURCES
  document/selftest/DeleteDetachSelfTest.cpp
  document/selftest/OperationEditingSelfTest.cpp
  document/selftest/ProjectFormatSelfTest.cpp
)
