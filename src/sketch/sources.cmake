# Sources of src/sketch.
list(APPEND CORE_SOURCES
  sketch/EditablePolyline.cpp
)
