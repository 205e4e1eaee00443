// Speed of the stock simulation on the real load: a million-move 3D finishing program over 600,000 cells
// with a 6 mm ball, and long level roughing passes with a flat end mill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "nc/StockHeightmap.h"
#include "nc/StockSimulation.h"
#include "tools/selftest/SampleTools.h"

namespace {

constexpr double kWidth = 200, kDepth = 150;  // mm; 600,000 cells of 0.2236 mm

double relief(double x, double y) { return -4 + 1.5 * std::sin(x / 7) * std::cos(y / 9) + 0.8 * std::sin((x + y) / 3); }

// Zig-zag raster along X, step-over 0.3 mm, 0.1 mm moves following the relief: about 1,000,000 moves.
std::vector<qv::Move> finishingProgram() {
    std::vector<qv::Move> moves;
    moves.push_back(qv::Move{qv::V(0, 0, 5), true, std::nullopt, std::nullopt});
    const int rows = 500, steps = 2000;
    for (int row = 0; row < rows; ++row) {
        const double y = row * 0.3;
        for (int s = 0; s <= steps; ++s) {
            const double x = (row % 2 == 0 ? s : steps - s) * 0.1;
            moves.push_back(qv::Move{qv::V(x, y, relief(x, y)), false, std::nullopt, std::nullopt});
        }
    }
    return moves;
}

// Level passes 3 mm apart in 2 mm layers down to -8, with a rapid retract and re-entry per layer.
std::vector<qv::Move> roughingProgram() {
    std::vector<qv::Move> moves;
    for (int layer = 1; layer <= 4; ++layer) {
        const double z = -2.0 * layer;
        moves.push_back(qv::Move{qv::V(0, 0, 5), true, std::nullopt, std::nullopt});
        moves.push_back(qv::Move{qv::V(0, 0, z), false, std::nullopt, std::nullopt});
        for (int row = 0; row * 3.0 <= kDepth; ++row) {
            const double y = row * 3.0, x0 = row % 2 == 0 ? 0 : kWidth, x1 = kWidth - x0;
            moves.push_back(qv::Move{qv::V(x0, y, z), false, std::nullopt, std::nullopt});
            moves.push_back(qv::Move{qv::V(x1, y, z), false, std::nullopt, std::nullopt});
        }
        moves.push_back(qv::Move{qv::V(kWidth, kDepth, 5), true, std::nullopt, std::nullopt});
    }
    return moves;
}

// Stamp-cell visits of stamping every half cell: stamps times the cells under the tool's circle.
double cellUpdates(const std::vector<qv::Move>& moves, double cell, double radius) {
    double stamps = 0;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].rapid || std::min(moves[i].p.z, moves[i - 1].p.z) >= 0) continue;
        const double length = std::hypot(moves[i].p.x - moves[i - 1].p.x, moves[i].p.y - moves[i - 1].p.y);
        stamps += std::max(std::ceil(length / (cell * 0.5)), 1.0) + 1;
    }
    return stamps * std::numbers::pi * (radius / cell) * (radius / cell);
}

void simulate(benchmark::State& state, const std::vector<qv::Move>& moves, const qv::StockSimTool& tool) {
    const qv::RunControl run = qv::RunControl::limitedTo(static_cast<unsigned>(state.range(0)));
    const qv::StockHeightmap fresh(0, 0, kWidth, kDepth, 0, -10, 600000);
    for (auto _ : state) {
        qv::StockHeightmap map = fresh;
        map.cut(moves, tool, run);
        benchmark::DoNotOptimize(map.h.data());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(moves.size()) * iterations, benchmark::Counter::kIsRate);
    state.counters["cellUpdates/s"] = benchmark::Counter(
        cellUpdates(moves, fresh.cell, tool.diameter * 0.5) * iterations, benchmark::Counter::kIsRate);
}

void BM_StockFinishing6mmBall(benchmark::State& state) {
    static const std::vector<qv::Move> moves = finishingProgram();
    simulate(state, moves, qv::StockSimTool(6, std::nullopt, true));
}
BENCHMARK(BM_StockFinishing6mmBall)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StockRoughing6mmFlat(benchmark::State& state) {
    static const std::vector<qv::Move> moves = roughingProgram();
    simulate(state, moves, qv::StockSimTool(6));
}
BENCHMARK(BM_StockRoughing6mmFlat)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole run as the 3D machining side calls it, mesh included.
void BM_StockRunAndMesh(benchmark::State& state) {
    qv::NCProgram program;
    program.moves = finishingProgram();
    program.toolDiameter = 6;
    program.toolProfile = "BallNose";
    const qv::CAMRunContext context = qv::sampleRun();
    for (auto _ : state) {
        const qv::StockHeightmap map =
            qv::StockSimulation::run({program}, 10, 0, 90, context, 600000, qv::StockSimulation::Rect{0, 0, kWidth, kDepth});
        benchmark::DoNotOptimize(map.geometry().indices.data());
    }
}
BENCHMARK(BM_StockRunAndMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
