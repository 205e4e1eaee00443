# Benchmark sources.
list(APPEND BENCH_SOURCES
  CAMBench.cpp
  DocumentBench.cpp
  GeometryBench.cpp
  PostProcessorBench.cpp
  ProjectBench.cpp
  StockSimulationBench.cpp
  VCarveBench.cpp
)
