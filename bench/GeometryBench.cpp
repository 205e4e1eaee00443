// Speed of the geometry kernel on large contours: offsets and whole pockets.
#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "BenchShapes.h"
#include "document/NumberText.h"
#include "geometry/Geometry.h"
#include "geometry/ShapelyOracle.h"
#include "platform/RunControl.h"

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

// Deep pockets: the smooth outline at 1, 2 and 4 times its size (35, 73 and 148 passes) on one core, in
// one run: each size's time and passes, and the time of the largest over the smallest (x4_over_x1), about
// 4.2 when every pass costs the same.
void BM_PocketDeep(benchmark::State& state) {
    const qv::RunControl oneCore = qv::RunControl::limitedTo(1);
    double best[3] = {1e300, 1e300, 1e300};
    int passes[3] = {0, 0, 0};
    for (auto _ : state)
        for (int k = 0; k < 3; ++k) {
            const double scale = 1 << k;
            const Rings rings{wavy(0, 0, 45 * scale, 2, 6, 16000)};
            const auto start = std::chrono::steady_clock::now();
            const auto out = qv::Geometry::pocket(rings, toolRadius, step, oneCore);
            best[k] = std::min(best[k], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            for (const auto& r : out) passes[k] = std::max(passes[k], r.level + 1);
        }
    for (int k = 0; k < 3; ++k) {
        const std::string size = "x" + std::to_string(1 << k);
        state.counters["passes_" + size] = passes[k];
        state.counters["ms_" + size] = best[k] * 1000;
    }
    state.counters["x4_over_x1"] = best[2] / best[0];
}
BENCHMARK(BM_PocketDeep)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// GEOS on the same passes, through Debian's python3 with shapely: buffers of the region (the first ring
// its outline, the others its holes) by minus each pass distance until one is empty, each with as many
// chords per quarter circle as our offsetter makes at that distance with the same arc tolerance. The
// seconds of the best of three rounds, timed inside python; nothing when shapely is missing.
std::optional<double> geosPocketSeconds(const Rings& rings, double radius, double passStep) {
    const std::optional<std::string> out = qv::test::shapely(
        "import math, time\nfrom shapely.geometry import Polygon\nrings = " + qv::test::pythonRings(rings) +
        "\nregion = Polygon(rings[0], rings[1:])\nbest = None\n"
        "for _ in range(3):\n"
        "    start = time.perf_counter()\n"
        "    k = 0\n"
        "    while True:\n"
        "        d = " + qv::formatGeneral(radius, 17) + " + k * " + qv::formatGeneral(passStep, 17) + "\n"
        "        steps = math.pi / math.acos(1 - " + qv::formatGeneral(qv::Geometry::tolerance, 17) + " / d)\n"
        "        if region.buffer(-d, resolution=max(1, math.ceil(steps / 4))).is_empty: break\n"
        "        k += 1\n"
        "    took = time.perf_counter() - start\n"
        "    best = took if best is None else min(best, took)\n"
        "print(best)\n");
    const double seconds = out ? std::atof(out->c_str()) : 0;
    return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

// Our pocket passes on two threads (best round) next to GEOS's in the same run: geos_ms, ours_ms and
// geos_over_ours.
void pocketVersusGeos(benchmark::State& state, const Rings& rings) {
    const qv::RunControl twoCores = qv::RunControl::limitedTo(2);
    double best = 1e300;
    size_t count = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        count = qv::Geometry::pocket(rings, toolRadius, step, twoCores).size();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["rings"] = static_cast<double>(count);
    state.counters["ours_ms"] = best * 1000;
    if (const std::optional<double> geos = geosPocketSeconds(rings, toolRadius, step)) {
        state.counters["geos_ms"] = *geos * 1000;
        state.counters["geos_over_ours"] = *geos / best;
    } else {
        state.SetLabel("GEOS missing: /usr/bin/python3 cannot import shapely (python3-shapely)");
    }
}

void BM_PocketIslandsVersusGeos(benchmark::State& state) { pocketVersusGeos(state, contourWithIslands()); }
BENCHMARK(BM_PocketIslandsVersusGeos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PocketSmoothVersusGeos(benchmark::State& state) { pocketVersusGeos(state, smoothContour()); }
BENCHMARK(BM_PocketSmoothVersusGeos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
