# Sources of src/cam.
list(APPEND CORE_SOURCES
  cam/NCBody.cpp
  cam/NcNumber.cpp
)
