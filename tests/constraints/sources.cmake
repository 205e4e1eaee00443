# GoogleTest sources of tests/constraints.
list(APPEND TEST_SOURCES
  constraints/ConstraintEditsTest.cpp
  constraints/DimensionOptionsTest.cpp
  constraints/LinkConstraintsTest.cpp
  constraints/SketchSolverTest.cpp
)
