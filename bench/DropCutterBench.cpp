// Drop-cutter speed: tip heights over every cell of a 1000 × 1000 relief of 0.1 mm cells, for the 3 mm
// ball finisher and the 6 mm flat rougher, rows in parallel; the default roughing and finishing passes
// over that relief end to end; roughing of a long narrow model.
#include <benchmark/benchmark.h>

#include <cmath>

#include "threed/DropCutter.h"
#include "threed/Finishing3D.h"
#include "threed/Roughing3D.h"
#include "WavyRelief.h"

namespace {

const qv::Relief& wavyRelief() {
    static const qv::Relief relief = qv::bench::makeWavyRelief(false);
    return relief;
}

void dropCutterField(benchmark::State& state, qv::Tool3D tool) {
    const qv::DropCutter cutter(wavyRelief(), tool, 0, false);
    const auto line = qv::Machining3D::gridLine(0, 1000, 0.1, 0);
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::field(cutter, line, line, true));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size() * line.size()));
}

void BM_DropCutterBall3(benchmark::State& state) { dropCutterField(state, {3, true}); }
void BM_DropCutterFlat6(benchmark::State& state) { dropCutterField(state, {6, false}); }

BENCHMARK(BM_DropCutterBall3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DropCutterFlat6)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default settings: a 3 mm ball at 0.3 mm step-over, and a 6 mm flat tool 2 mm down, 2.7 mm across.
void BM_FinishingDefault(benchmark::State& state) {
    const qv::Machining3DSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::finishing(wavyRelief(), settings));
}

void BM_RoughingDefault(benchmark::State& state) {
    const qv::Machining3DSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::roughing(wavyRelief(), settings));
}

BENCHMARK(BM_FinishingDefault)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoughingDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// A model 10 mm wide and 524 m long (a box with one corner moved far out): 5 × 261,615 cells of 2 mm. The
// roughing links test the tool beside the grid, where it rests on the grid's lowest height; that height is
// found once per cutter, not once per test (which took minutes here).
void BM_RoughingLongNarrowModel(benchmark::State& state) {
    static const qv::Relief relief = [] {
        qv::Relief r;
        r.cell = 2.004;
        r.nx = 5;
        r.ny = 261615;
        r.z.resize(static_cast<std::size_t>(r.nx) * r.ny);
        for (std::size_t k = 0; k < r.z.size(); ++k) r.z[k] = k % 7 == 0 ? -1.0f : -3.0f;
        return r;
    }();
    const qv::Machining3DSettings settings;
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::roughing(relief, settings));
}

BENCHMARK(BM_RoughingLongNarrowModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
