// Speed of the sketch edits on large drawings: trim plans among many lines and along a long polyline,
// and joining thousands of touching pieces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "document/Project.h"
#include "sketch/SketchEdits.h"

namespace {

// A horizontal line crossed by 2,000 vertical lines; the plan is asked for between two of them.
void BM_TrimPlanAmong2000Lines(benchmark::State& state) {
    qv::Project project = qv::Project::blank();
    const std::string target = project.addPolyline({qv::V(-1, 0), qv::V(2001, 0)}, false);
    for (int i = 0; i < 2000; ++i) project.addPolyline({qv::V(i, -5), qv::V(i, 5)}, false);
    for (auto _ : state) benchmark::DoNotOptimize(qv::trimPlan(project, target, qv::V(1000.5, 0.1)));
}
BENCHMARK(BM_TrimPlanAmong2000Lines)->Unit(benchmark::kMillisecond);

// A closed zigzag of 5,000 vertices crossed by one line through its middle.
void BM_TrimPlan5000VertexPolyline(benchmark::State& state) {
    qv::Project project = qv::Project::blank();
    std::vector<qv::V> points;
    for (int i = 0; i < 4998; ++i) points.emplace_back(i * 0.1, (i % 2) * 5.0);
    points.emplace_back(499.7, -10);
    points.emplace_back(0, -10);
    const std::string target = project.addPolyline(points, true);
    project.addPolyline({qv::V(250.05, -20), qv::V(250.05, 20)}, false);
    for (auto _ : state) benchmark::DoNotOptimize(qv::trimPlan(project, target, qv::V(250, -10)));
}
BENCHMARK(BM_TrimPlan5000VertexPolyline)->Unit(benchmark::kMillisecond);

// 5,000 pieces that touch end to end, listed in shuffled id order, joined into one contour.
void BM_Join5000TouchingPieces(benchmark::State& state) {
    qv::Project base = qv::Project::blank();
    std::set<std::string> ids;
    const int count = 5000;
    for (int k = 0; k < count; ++k) {
        // Pieces are added out of chain order so that the join has to search for each next piece.
        const int i = (k * 2657) % count;
        const double a0 = 2 * std::numbers::pi * i / count, a1 = 2 * std::numbers::pi * (i + 1) / count;
        ids.insert(base.addPolyline({qv::V(100 * std::cos(a0), 100 * std::sin(a0)),
                                     qv::V(100 * std::cos(a1), 100 * std::sin(a1))},
                                    false));
    }
    const std::string bytes = base.data();
    for (auto _ : state) {
        state.PauseTiming();
        qv::Project project(bytes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(qv::join(project, ids));
    }
}
BENCHMARK(BM_Join5000TouchingPieces)->Unit(benchmark::kMillisecond);

}  // namespace
