// Speed of path ordering: drill routes, the order of many ring jobs and pocket rings, and linked pocket
// passes over a region with many island edges.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BenchShapes.h"
#include "cam/PathBuilder.h"
#include "cam/PathOrder.h"

namespace {

using qv::V;
using qv::bench::circle;
using namespace qv::AdvancedCAM;

std::vector<V> randomPoints(size_t n, double side, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(0, side);
    std::vector<V> points;
    for (size_t i = 0; i < n; ++i) points.emplace_back(coordinate(random), coordinate(random));
    return points;
}

// Argument: 0 random holes in a 1 m square, 1 a 200 × 100 grid at 5 mm (all distances tie).
void BM_DrillTour20000(benchmark::State& state) {
    std::vector<V> points = randomPoints(20000, 1000, 1);
    if (state.range(0) == 1) {
        points.clear();
        for (int i = 0; i < 20000; ++i) points.emplace_back(5.0 * (i % 200), 5.0 * (i / 200));
    }
    for (auto _ : state) benchmark::DoNotOptimize(tour(points, V()).data());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_DrillTour20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Nearest neighbour with the 2-opt improvement (at most 50 passes) on 2,000 holes.
void BM_DrillTour2000TwoOpt(benchmark::State& state) {
    const std::vector<V> points = randomPoints(2000, 1000, 2);
    for (auto _ : state) benchmark::DoNotOptimize(tour(points, V()).data());
}
BENCHMARK(BM_DrillTour2000TwoOpt)->Unit(benchmark::kMillisecond);

// 2,000 ring jobs of 64 points: 1,000 contours on a grid, each with a hole ring inside.
void BM_OrderedRings2000(benchmark::State& state) {
    std::vector<PathJob> jobs;
    for (int i = 0; i < 1000; ++i) {
        const double x = 30.0 * (i % 40), y = 30.0 * (i / 40);
        PathJob outer, hole;
        outer.points = circle(x, y, 12, 64);
        hole.points = circle(x + 1, y, 4, 64);
        jobs.push_back(outer);
        jobs.push_back(hole);
    }
    PathBuilder builder(PathSettings{});
    for (auto _ : state) {
        V from;
        benchmark::DoNotOptimize(builder.ordered(jobs, from).data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(jobs.size()));
}
BENCHMARK(BM_OrderedRings2000)->Unit(benchmark::kMillisecond);

// 2,000 pocket rings of 64 points in one piece over 10 pass levels, taken nearest first from where the
// previous ring started.
void BM_PocketRingOrder2000(benchmark::State& state) {
    std::vector<std::vector<V>> rings;
    std::vector<int> levels;
    const std::vector<V> centres = randomPoints(2000, 1000, 3);
    for (size_t i = 0; i < centres.size(); ++i) {
        rings.push_back(circle(centres[i].x, centres[i].y, 5, 64));
        levels.push_back(int(i % 10));
    }
    PocketRingOrder order(rings, levels);
    for (auto _ : state) {
        order.restart();
        std::optional<V> at;
        while (auto ring = order.take(at)) at = rings[*ring].front();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rings.size()));
}
BENCHMARK(BM_PocketRingOrder2000)->Unit(benchmark::kMillisecond);

// 2,000 linked pocket passes (32-point rings) in a region of 400 round islands (25,600 wall edges).
void BM_EmitLinkedPasses2000(benchmark::State& state) {
    std::vector<std::vector<V>> region = {{V(0, 0), V(1000, 0), V(1000, 1000), V(0, 1000)}};
    for (int i = 0; i < 400; ++i) region.push_back(circle(25 + 50.0 * (i % 20), 25 + 50.0 * (i / 20), 8, 64));
    std::vector<std::vector<V>> passes;
    for (int i = 0; i < 2000; ++i) {
        const int island = i % 400;
        passes.push_back(circle(25 + 50.0 * (island % 20), 25 + 50.0 * (island / 20), 10 + (i / 400) * 2.0, 32));
    }
    PathSettings settings;
    settings.plunge = 100;
    settings.feed = 1000;
    settings.clearance = 5;
    settings.toolDiameter = 3;
    settings.levels = {-1};
    size_t moves = 0;
    for (auto _ : state) {
        state.PauseTiming();  // the clearing boundary is a kernel offset, timed with the kernel
        PathBuilder builder(settings);
        builder.setPocketRegion(region, 1.5);
        builder.beginGroup(std::nullopt);
        state.ResumeTiming();
        for (const auto& ring : passes) builder.emit(ring, -1, 0, true);
        moves = builder.moves().size();
    }
    state.counters["moves"] = double(moves);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(passes.size()));
}
BENCHMARK(BM_EmitLinkedPasses2000)->Unit(benchmark::kMillisecond);

}  // namespace
