// Speed of the geometry kernel on large contours: offsets and whole pockets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "BenchShapes.h"
#include "geometry/Geometry.h"

namespace {

using qv::V;
using qv::bench::wavy;
using Rings = qv::Geometry::Rings;

// (a) A 5,000-vertex outline with 20 round islands of 100 vertices each.
Rings contourWithIslands() {
    Rings rings{wavy(0, 0, 100, 4, 12, 3000)};
    for (int i = 0; i < 20; ++i) {
        const double angle = 2 * std::numbers::pi * i / 20, at = i % 2 ? 40 : 70;
        rings.push_back(wavy(at * std::cos(angle), at * std::sin(angle), 6, 0.5, 5, 100));
    }
    return rings;
}

// (b) A smooth 16,000-vertex outline that a 3 mm tool clears in 35 passes of 1.2 mm.
Rings smoothContour() { return {wavy(0, 0, 45, 2, 6, 16000)}; }

// (c) A 200,000-vertex outline.
Rings hugeContour() { return {wavy(0, 0, 200, 3, 40, 200000)}; }

// Runs one kernel call per iteration and reports the size of its result.
template <class Call>
void measure(benchmark::State& state, Call&& call) {
    std::vector<qv::GeometryRing> out;
    for (auto _ : state) out = call();
    int passes = 0;
    size_t points = 0;
    for (const auto& r : out) {
        passes = std::max(passes, r.level + 1);
        points += r.points.size();
    }
    state.counters["rings"] = static_cast<double>(out.size());
    state.counters["passes"] = passes;
    state.counters["points"] = static_cast<double>(points);
}

// Offsets by a 3 mm tool's radius and pockets with a 1.2 mm step, widened as the generator does.
constexpr double toolRadius = 1.506, step = 1.2;

void BM_OffsetIslands(benchmark::State& state) {
    measure(state, [rings = contourWithIslands()] { return qv::Geometry::offset(rings, -toolRadius); });
}
BENCHMARK(BM_OffsetIslands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PocketIslands(benchmark::State& state) {
    measure(state, [rings = contourWithIslands()] { return qv::Geometry::pocket(rings, toolRadius, step); });
}
BENCHMARK(BM_PocketIslands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OffsetSmooth(benchmark::State& state) {
    measure(state, [rings = smoothContour()] { return qv::Geometry::offset(rings, -toolRadius); });
}
BENCHMARK(BM_OffsetSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PocketSmooth(benchmark::State& state) {
    measure(state, [rings = smoothContour()] { return qv::Geometry::pocket(rings, toolRadius, step); });
}
BENCHMARK(BM_PocketSmooth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OffsetHuge(benchmark::State& state) {
    measure(state, [rings = hugeContour()] { return qv::Geometry::offset(rings, -toolRadius); });
}
BENCHMARK(BM_OffsetHuge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PocketHuge(benchmark::State& state) {
    measure(state, [rings = hugeContour()] { return qv::Geometry::pocket(rings, toolRadius, step); });
}
BENCHMARK(BM_PocketHuge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
