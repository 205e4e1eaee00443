# Sources of src/canvas.
list(APPEND CORE_SOURCES
  canvas/MeasuredTarget.cpp
)
