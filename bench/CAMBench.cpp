// Speed of the G-code body writer and 3D path thinning on long move lists.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "cam/NCBody.h"
#include "threed/Machining3DWriter.h"

namespace {

using qv::Move;
using qv::V;

// Moves at one depth: arcs of radius 1 to 200 mm sampled as chords within 0.002 mm, each followed by a
// straight run of a few long lines or, with `fine`, for half of them 20 to 220 collinear 0.5 mm steps;
// a rapid lift and plunge now and then.
std::vector<Move> mixedPath(size_t count, bool fine = false) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Move> moves = {Move{V(0, 0, 5), true, std::nullopt, std::nullopt}};
    V at(0, 0, -1);
    double heading = 0;
    while (moves.size() < count) {
        if (unit(random) < 0.05) {
            moves.push_back(Move{V(at.x, at.y, 5), true, std::nullopt, std::nullopt});
            moves.push_back(Move{at, false, 100.0, std::nullopt});
        }
        double r = 1 + 199 * unit(random) * unit(random);
        double sweep = (0.3 + 5.5 * unit(random)) * (unit(random) < 0.5 ? 1 : -1);
        double side = sweep > 0 ? 1 : -1;
        V c(at.x - side * r * std::sin(heading), at.y + side * r * std::cos(heading));
        double a0 = std::atan2(at.y - c.y, at.x - c.x);
        int steps = int(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - 0.002 / r))));
        for (int k = 1; k <= steps && moves.size() < count; ++k) {
            double a = a0 + sweep * k / steps;
            moves.push_back(Move{V(c.x + r * std::cos(a), c.y + r * std::sin(a), -1), false, 600.0, std::nullopt});
        }
        at = moves.back().p;
        heading += sweep;
        bool sampled = fine && unit(random) < 0.5;
        int segments = sampled ? 20 + int(200 * unit(random)) : 1 + int(5 * unit(random));
        double step = sampled ? 0.5 : 20 + 80 * unit(random);
        for (int k = 0; k < segments && moves.size() < count; ++k) {
            at = V(at.x + step * std::cos(heading), at.y + step * std::sin(heading), -1);
            moves.push_back(Move{at, false, 600.0, std::nullopt});
        }
    }
    return moves;
}

// Arguments: arc fitting on, straight runs sampled finely.
void BM_NcBody(benchmark::State& state) {
    auto moves = mixedPath(500000, state.range(1) != 0);
    size_t lines = 0;
    for (auto _ : state) {
        auto body = qv::AdvancedCAM::ncBody(moves, state.range(0) != 0);
        lines = body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.counters["lines"] = double(lines);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(moves.size()));
}
BENCHMARK(BM_NcBody)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

// The fine path with arc fitting at growing lengths: the writer must stay linear.
void BM_NcBodyFineScaling(benchmark::State& state) {
    const auto moves = mixedPath(static_cast<size_t>(state.range(0)), true);
    for (auto _ : state) benchmark::DoNotOptimize(qv::AdvancedCAM::ncBody(moves, true).data());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NcBodyFineScaling)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SlowCorners(benchmark::State& state) {
    auto moves = mixedPath(500000);
    for (auto _ : state) benchmark::DoNotOptimize(qv::AdvancedCAM::slowCorners(moves, qv::NCOutputOptions{}).data());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(moves.size()));
}
BENCHMARK(BM_SlowCorners)->Unit(benchmark::kMillisecond);

// A finishing row of 1,000,000 points: flat floor, slopes and a dome.
void BM_Simplify3DRow(benchmark::State& state) {
    std::vector<V> row;
    for (int k = 0; k < 1000000; ++k) {
        double x = k * 0.05;
        double z = (k / 50000) % 3 == 0 ? -5 : (k / 50000) % 3 == 1 ? -5 + 0.001 * (k % 50000) : -5 + 2 * std::sin(x * 0.01);
        row.push_back(V(x, 10, z));
    }
    for (auto _ : state) benchmark::DoNotOptimize(qv::Machining3D::simplify(row, 0.005).data());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_Simplify3DRow)->Unit(benchmark::kMillisecond);

}  // namespace
