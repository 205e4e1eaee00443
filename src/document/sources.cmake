# Sources of src/document.
list(APPEND CORE_SOURCES
  document/CAMError.cpp
  document/CamBamPrimitives.cpp
  document/DisplayUnit.cpp
  document/Matrix.cpp
  document/NumberText.cpp
  document/Utf8.cpp
  document/V.cpp
  document/Xml.cpp
  document/XmlElement.cpp
)
