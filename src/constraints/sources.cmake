# Sources of src/constraints.
list(APPEND CORE_SOURCES
  constraints/ConstraintEdits.cpp
  constraints/DimensionOptions.cpp
  constraints/DrivingDimensions.cpp
  constraints/LinkConstraints.cpp
  constraints/SketchKeys.cpp
  constraints/SketchSolver.cpp
  constraints/TypedVertex.cpp
)
list(APPEND SELFTEST_SOURCES
  constraints/selftest/ConstraintSelfTest.cpp
  constraints/selftest/DimensionSelfTest.cpp
  constraints/selftest/LinkConstraintSelfTest.cpp
)
