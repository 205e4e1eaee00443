# Benchmark sources.
list(APPEND BENCH_SOURCES
  DocumentBench.cpp
  ProjectBench.cpp
)
