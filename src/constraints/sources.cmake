# Sources of src/constraints.
list(APPEND CORE_SOURCES
  constraints/DrawingNumber.cpp
  constraints/LinkKeys.cpp
)
