# Benchmark sources.
list(APPEND BENCH_SOURCES
  CAMBench.cpp
  DocumentBench.cpp
  ProjectBench.cpp
  StockSimulationBench.cpp
)
