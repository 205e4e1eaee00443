# Benchmark sources.
list(APPEND BENCH_SOURCES
  CAMBench.cpp
  DocumentBench.cpp
  GenerateBench.cpp
  GeneratorBench.cpp
  GeometryBench.cpp
  PathBench.cpp
  PostProcessorBench.cpp
  ProjectBench.cpp
  SketchBench.cpp
  StockSimulationBench.cpp
  VCarveBench.cpp
  VertexEditingBench.cpp
)
