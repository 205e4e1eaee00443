# Sources of src/interchange.
list(APPEND CORE_SOURCES
  interchange/DXF.cpp
  interchange/DXFExport.cpp
  interchange/DXFImport.cpp
  interchange/JoinPieces.cpp
  interchange/RoundTrip.cpp
  interchange/RoundTripKit.cpp
  interchange/RoundTripNC.cpp
)
list(APPEND SELFTEST_SOURCES
  interchange/selftest/DXFSelfTest.cpp
  interchange/selftest/RoundTripSelfTest.cpp
)
