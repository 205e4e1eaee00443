// Speed of the part generators: a honeycomb near the cell limit, the largest gear, and adding thousands
// of generated shapes to a project.
#include <benchmark/benchmark.h>

#include "document/Project.h"
#include "generators/Generators.h"

namespace {

// About 4,900 cells: the 64 placement shifts searched on one thread and on four.
void BM_HoneycombNear5000Cells(benchmark::State& state) {
    const qv::RunControl run = qv::RunControl::limitedTo(static_cast<unsigned>(state.range(0)));
    size_t cells = 0;
    for (auto _ : state) {
        const auto shapes = qv::Generators::honeycomb(810, 540, 9, 1, 5, true, run);
        cells = shapes.size() - 1;
        benchmark::DoNotOptimize(shapes.data());
    }
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_HoneycombNear5000Cells)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_SpurGear400Teeth(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qv::Generators::spurGear(1, 400));
}
BENCHMARK(BM_SpurGear400Teeth)->Unit(benchmark::kMicrosecond);

// 5,000 hexagons added in one edit (one reload).
void BM_AddGenerated5000Shapes(benchmark::State& state) {
    std::vector<qv::GeneratedShape> shapes;
    for (int i = 0; i < 5000; ++i) {
        const double x = (i % 100) * 10.0, y = (i / 100) * 10.0;
        shapes.push_back({{qv::V(x, y), qv::V(x + 5, y), qv::V(x + 7, y + 4), qv::V(x + 5, y + 8), qv::V(x, y + 8),
                           qv::V(x - 2, y + 4)},
                          std::nullopt});
    }
    for (auto _ : state) {
        qv::Project project = qv::Project::blank();
        benchmark::DoNotOptimize(qv::addGenerated(project, shapes, "Plaster miodu"));
    }
}
BENCHMARK(BM_AddGenerated5000Shapes)->Unit(benchmark::kMillisecond);

}  // namespace
