# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/ApplyTool.cpp
  camsetup/FeedsCalculator.cpp
  camsetup/FontFaces.cpp
  camsetup/TextOutline.cpp
  camsetup/ToolPlan.cpp
  camsetup/VCarve.cpp
  camsetup/VCarveJobs.cpp
  camsetup/VCarveSettings.cpp
)
list(APPEND SELFTEST_SOURCES
  camsetup/selftest/ToolPlanSelfTest.cpp
  camsetup/selftest/VAngleSelfTest.cpp
  camsetup/selftest/VCarveJobSelfTest.cpp
  camsetup/selftest/VCarveSelfTest.cpp
)
