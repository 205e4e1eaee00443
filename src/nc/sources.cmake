# Sources of src/nc.
list(APPEND CORE_SOURCES
  nc/GCodeWords.cpp
  nc/MachineProfile.cpp
  nc/MeshBuffer.cpp
  nc/PostArcGuard.cpp
  nc/PostBlock.cpp
  nc/PostProcessor.cpp
  nc/ProgramCheck.cpp
  nc/StampBatch.cpp
  nc/StockCheck.cpp
  nc/StockHeightmap.cpp
  nc/StockMesh.cpp
  nc/StockPreview.cpp
  nc/StockSimulation.cpp
  nc/TurntableCamera.cpp
)
# The stamping kernels are the hot loops of the simulation; without errno the square roots vectorise.
# Never fusing a multiply and an add keeps the heights the same on every vector width.
set_source_files_properties(nc/StampBatch.cpp PROPERTIES COMPILE_OPTIONS "-O3;-fno-math-errno;-ffp-contract=off")
list(APPEND SELFTEST_SOURCES
  nc/selftest/PostProcessorSelfTest.cpp
)
# Windows of src/nc/gui.
list(APPEND GUI_SOURCES
  nc/gui/MeshView.cpp
  nc/gui/StockPreviewWindow.cpp
)
