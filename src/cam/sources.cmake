# Sources of src/cam.
list(APPEND CORE_SOURCES
  cam/NcNumber.cpp
)
