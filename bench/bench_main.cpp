// Benchmark entry; `quorvane_bench --child NAME ARGS...` runs one registered child mode instead, for
// benchmarks that need a fresh process.
#include <benchmark/benchmark.h>

#include <cstring>

#include "FreshProcess.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return qv::bench::runChildMode(argv[2], argc - 3, argv + 3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
