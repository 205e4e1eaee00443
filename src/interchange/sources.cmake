# Sources of src/interchange.
list(APPEND CORE_SOURCES
  interchange/DXF.cpp
  interchange/DXFConvert.cpp
  interchange/DXFDuplicates.cpp
  interchange/DXFExport.cpp
  interchange/DXFImport.cpp
  interchange/DXFImportObjects.cpp
  interchange/DXFImportTypes.cpp
  interchange/DXFImportWalk.cpp
  interchange/DXFWalkMemo.cpp
  interchange/JoinPieces.cpp
  interchange/NCLevel.cpp
  interchange/NCMoves.cpp
  interchange/RoundTrip.cpp
  interchange/RoundTripFiles.cpp
  interchange/RoundTripKit.cpp
  interchange/RoundTripNC.cpp
)
list(APPEND SELFTEST_SOURCES
  interchange/selftest/DXFSelfTest.cpp
  interchange/selftest/RoundTripSelfTest.cpp
)
# Windows of src/interchange/gui.
list(APPEND GUI_SOURCES
  interchange/gui/CompareWindow.cpp
)
