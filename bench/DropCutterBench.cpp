// Drop-cutter speed: tip heights over every cell of a 1000 × 1000 relief of 0.1 mm cells, for the 3 mm
// ball finisher and the 6 mm flat rougher, rows in parallel; the default roughing and finishing passes
// over that relief end to end.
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

}  // namespace
