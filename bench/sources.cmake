# Benchmark sources.
list(APPEND BENCH_SOURCES
  CAMBench.cpp
  ConstraintsBench.cpp
  DocumentBench.cpp
  DropCutterBench.cpp
  GenerateBench.cpp
  GeneratorBench.cpp
  GeometryBench.cpp
  NestingBench.cpp
  PartHeightmapBench.cpp
  PathBench.cpp
  PostProcessorBench.cpp
  ProjectBench.cpp
  SessionBench.cpp
  SketchBench.cpp
  StockSimulationBench.cpp
  ThreeDBench.cpp
  VCarveBench.cpp
  VertexEditingBench.cpp
)
