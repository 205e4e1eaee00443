# Sources of src/nc.
list(APPEND CORE_SOURCES
  nc/MachineProfile.cpp
  nc/PostArcGuard.cpp
  nc/PostBlock.cpp
  nc/PostProcessor.cpp
  nc/PostProcessorSelfTest.cpp
  nc/ProgramCheck.cpp
)
