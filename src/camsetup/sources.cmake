# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/ToolPlan.cpp
  camsetup/ToolPlanSelfTest.cpp
)
