# Sources of src/camsetup.
list(APPEND CORE_SOURCES
  camsetup/ApplyTool.cpp
  camsetup/CAMStyleEnvironment.cpp
  camsetup/CAMStyleResolution.cpp
  camsetup/CAMValueResolution.cpp
  camsetup/FontFaces.cpp
  camsetup/StyleResolutionSelfTest.cpp
  camsetup/TextOutline.cpp
  camsetup/ToolEntry.cpp
  camsetup/ToolLibrary.cpp
  camsetup/ToolLibraryCamBam.cpp
  camsetup/ToolLibrarySelfTest.cpp
  camsetup/ToolPlan.cpp
  camsetup/ToolPlanSelfTest.cpp
  camsetup/VAngleSelfTest.cpp
  camsetup/VCarve.cpp
  camsetup/VCarveJobSelfTest.cpp
  camsetup/VCarveJobs.cpp
  camsetup/VCarveSelfTest.cpp
  camsetup/VCarveSettings.cpp
)
