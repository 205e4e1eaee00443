# Benchmark sources.
list(APPEND BENCH_SOURCES
  DocumentBench.cpp
  GeometryBench.cpp
)
