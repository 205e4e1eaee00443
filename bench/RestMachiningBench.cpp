// Rest machining speed: a 1000 × 1000 relief of 0.1 mm cells with narrow grooves that a 10 mm finishing
// ball cannot reach, cleared by a 6 mm ball; the finishing program is made once, outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>

#include "threed/Machining3D.h"
#include "threed/Machining3DWriter.h"
#include "threed/Finishing3D.h"
#include "threed/RestMachining.h"
#include "WavyRelief.h"

namespace {

const qv::Relief& groovedRelief() {
    static const qv::Relief relief = qv::bench::makeWavyRelief(true);
    return relief;
}

qv::Machining3DSettings restSettings() {
    qv::Machining3DSettings s;
    s.roughing = false;
    s.finishDiameter = 10;
    s.finishStepOver = 1;
    s.rest = true;
    s.restDiameter = 6;
    s.restStepOver = 0.6;
    s.restStepDown = 1;
    return s;
}

void BM_RestMachining6After10(benchmark::State& state) {
    const qv::Machining3DSettings s = restSettings();
    const std::vector<qv::NCProgram> finished = {
        qv::Machining3D::program("b", "f", qv::Machining3D::finishing(groovedRelief(), s), 8, 10, true, 24000, 5, {})};
    double area = 0;
    size_t moves = 0;
    for (auto _ : state) {
        const qv::Machining3D::RestResult rest = qv::Machining3D::restMachining(groovedRelief(), s, finished);
        area = rest.area;
        moves = rest.moves.size();
        benchmark::DoNotOptimize(rest.moves.data());
    }
    state.counters["area_mm2"] = area;
    state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK(BM_RestMachining6After10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The widening of a sparse leftover mask of 1000 × 1000 cells by the reach of a 6 mm tool (31 cells).
void BM_RestMaskDilate(benchmark::State& state) {
    std::vector<bool> mask(1'000'000, false);
    for (int iy = 0; iy < 1000; ++iy)
        for (int ix = 0; ix < 1000; ++ix)
            if ((ix % 200 > 95 && ix % 200 < 105) || (iy % 200 > 95 && iy % 200 < 105)) mask[iy * 1000 + ix] = true;
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::dilate(mask, 1000, 1000, 31));
}
BENCHMARK(BM_RestMaskDilate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
