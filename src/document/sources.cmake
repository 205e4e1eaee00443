# Sources of src/document.
list(APPEND CORE_SOURCES
  document/CAMError.cpp
  document/CamBamPrimitives.cpp
  document/DeleteDetachSelfTest.cpp
  document/DisplayUnit.cpp
  document/Matrix.cpp
  document/NumberText.cpp
  document/Operation.cpp
  document/OperationEditingSelfTest.cpp
  document/OperationEdits.cpp
  document/ParameterChoices.cpp
  document/Project.cpp
  document/ProjectEdits.cpp
  document/ProjectFormat.cpp
  document/ProjectFormatSelfTest.cpp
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
)
