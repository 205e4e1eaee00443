# Tests of src/nc.
list(APPEND TEST_SOURCES
  nc/MachineProfileTest.cpp
  nc/PostArcGuardTest.cpp
  nc/PostProcessorTest.cpp
  nc/ProgramCheckTest.cpp
  nc/Rs274OracleTest.cpp
  nc/SamplePrograms.cpp
)
