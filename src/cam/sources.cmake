# Sources of src/cam.
list(APPEND CORE_SOURCES
  cam/CAMCancellation.cpp
  cam/NCBody.cpp
  cam/RingTools.cpp
  cam/NcNumber.cpp
)
