# Benchmark sources.
list(APPEND BENCH_SOURCES
  CAMBench.cpp
  CanvasBench.cpp
  CompareNCBench.cpp
  ConstraintsBench.cpp
  DialogCheckBench.cpp
  EditCheckBench.cpp
  DXFCopiesBench.cpp
  DocumentBench.cpp
  DropCutterBench.cpp
  GenerateBench.cpp
  GeneratorBench.cpp
  GeometryBench.cpp
  InterchangeBench.cpp
  LocBench.cpp
  MeshAuditBench.cpp
  NCPreviewBench.cpp
  NestingBench.cpp
  PartHeightmapBench.cpp
  PathBench.cpp
  PostProcessorBench.cpp
  ProjectBench.cpp
  RestMachiningBench.cpp
  ScriptBench.cpp
  SessionBench.cpp
  SessionFrameBench.cpp
  SketchBench.cpp
  StockSimulationBench.cpp
  ThreeDBench.cpp
  TreeBench.cpp
  VCarveBench.cpp
  VertexEditingBench.cpp
)
list(APPEND BENCH_SOURCES
  ModelImportBench.cpp
)
