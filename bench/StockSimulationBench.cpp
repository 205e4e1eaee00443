// Speed of the stock simulation on the real load: a million-move 3D finishing program over 600,000 cells
// with a 6 mm ball, and long level roughing passes with a flat end mill, each on one thread beside two.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "nc/MeshBuffer.h"
#include "nc/StockHeightmap.h"
#include "nc/StockMesh.h"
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

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A job that gains exactly the cores it is given: the same fixed sum on each of `threads` threads. Its
// gain on the same two cores says what the machine itself allows at the moment.
double independentSums(unsigned threads) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned k = 0; k < threads; ++k)
        workers.emplace_back([] {
            double sum = 0;
            for (int i = 0; i < 40'000'000; ++i) sum += static_cast<double>(i) * 1e-9;
            benchmark::DoNotOptimize(sum);
        });
    for (std::thread& worker : workers) worker.join();
    return seconds(start);
}

// One thread and two in the same run, alternating, the best round of each: ms_1thread, ms_2threads and
// their ratio gain_2threads, beside machine_gain, the gain of a job with no shared work on the same
// cores. The label gives the load averages (1, 5, 15 minutes); on a busy machine both gains drop.
void oneVersusTwoThreads(benchmark::State& state, const std::vector<qv::Move>& moves, const qv::StockSimTool& tool) {
    const qv::StockHeightmap fresh(0, 0, kWidth, kDepth, 0, -10, 600000);
    double best[2] = {HUGE_VAL, HUGE_VAL}, sums[2] = {HUGE_VAL, HUGE_VAL};
    for (auto _ : state)
        for (unsigned threads : {1u, 2u}) {
            qv::StockHeightmap map = fresh;
            const auto start = std::chrono::steady_clock::now();
            map.cut(moves, tool, qv::RunControl::limitedTo(threads));
            best[threads - 1] = std::min(best[threads - 1], seconds(start));
            benchmark::DoNotOptimize(map.h.data());
            sums[threads - 1] = std::min(sums[threads - 1], independentSums(threads));
        }
    state.counters["ms_1thread"] = best[0] * 1000;
    state.counters["ms_2threads"] = best[1] * 1000;
    state.counters["gain_2threads"] = best[0] / best[1];
    state.counters["machine_gain"] = 2 * sums[0] / sums[1];
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3) {
        char text[64];
        std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", load[0], load[1], load[2]);
        state.SetLabel(text);
    }
}

void BM_StockFinishing6mmBall(benchmark::State& state) {
    static const std::vector<qv::Move> moves = finishingProgram();
    oneVersusTwoThreads(state, moves, qv::StockSimTool(6, std::nullopt, true));
}
BENCHMARK(BM_StockFinishing6mmBall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_StockRoughing6mmFlat(benchmark::State& state) {
    static const std::vector<qv::Move> moves = roughingProgram();
    oneVersusTwoThreads(state, moves, qv::StockSimTool(6));
}
BENCHMARK(BM_StockRoughing6mmFlat)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The whole run as the 3D views get it: the simulation, the mesh and the float32 upload buffer the GUI
// thread only uploads, over the 3D machining side's 600,000 cells and the stock preview's 400,000. The
// counters split one round into its phases (ms_run, ms_mesh, ms_buffer) and give the buffer's size (MB).
void BM_StockRunAndMesh(benchmark::State& state) {
    qv::NCProgram program;
    program.moves = finishingProgram();
    program.toolDiameter = 6;
    program.toolProfile = "BallNose";
    const qv::CAMRunContext context = qv::sampleRun();
    double run = 0, mesh = 0, buffer = 0, megabytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const qv::StockHeightmap map = qv::StockSimulation::run({program}, 10, 0, 90, context, state.range(0),
                                                                qv::StockSimulation::Rect{0, 0, kWidth, kDepth});
        run = seconds(start);
        start = std::chrono::steady_clock::now();
        qv::StockMesh triangles = map.geometry(context.control);
        mesh = seconds(start);
        start = std::chrono::steady_clock::now();
        const qv::MeshBuffer packed = qv::MeshBuffer::of(std::move(triangles), context.control);
        buffer = seconds(start);
        megabytes = static_cast<double>(packed.vertices.size() * sizeof(float) +
                                        packed.indices.size() * sizeof(std::uint32_t)) / 1e6;
        benchmark::DoNotOptimize(packed.indices.data());
    }
    state.counters["ms_run"] = run * 1000;
    state.counters["ms_mesh"] = mesh * 1000;
    state.counters["ms_buffer"] = buffer * 1000;
    state.counters["buffer_MB"] = megabytes;
}
BENCHMARK(BM_StockRunAndMesh)->Arg(600000)->Arg(400000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
