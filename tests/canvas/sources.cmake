# GoogleTest sources of tests/canvas.
list(APPEND TEST_SOURCES
  canvas/MeasuredTargetTest.cpp
)
