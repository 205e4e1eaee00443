// Speed and memory of the G-code comparison: two programs of 10 km of cutting each (a layered pocket, and
// the same length all at one depth, against a rewrite in inches with its moves split otherwise), many tiny
// arcs, two long paths far apart, and a dense tangle of slots crossing at one point.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/NumberText.h"
#include "interchange/RoundTrip.h"
#include "ResidentMemory.h"

namespace {

// A raster pocket of a 300 × 200 mm plate at 0.5 mm stepover (120 m a layer): rows along X cut in
// segments, joined by half circles of G3 or G2. layers: how many, each at depth step below the one before
// (all at step 0 when step is 0). The rewrite (inches true): millimetres written in inches to 15
// significant digits, rows in segments of another length, half circles by R instead of I and J.
std::string pocket(int layers, double step, bool rewrite) {
    const int rows = 400;
    const double width = 300, stepover = 0.5;
    const int pieces = rewrite ? 12 : 30;  // segments a row
    auto number = [rewrite](double mm) { return rewrite ? qv::formatGeneral(mm / 25.4, 15) : qv::formatFixed(mm, 4); };
    std::string text = rewrite ? "%\nG20 G90 G17\nG0 X0 Y0 Z" + number(5) + "\n" : "G21 G90 G17\nG0 X0 Y0 Z5\n";
    text.reserve(static_cast<size_t>(layers) * rows * (pieces + 1) * 40);
    for (int layer = 1; layer <= layers; ++layer) {
        const double z = step > 0 ? -step * layer : -1;
        text += "G0 X0 Y0\nG1 Z" + number(z) + " F" + (rewrite ? "40" : "1000") + "\n";
        for (int row = 0; row < rows; ++row) {
            const bool forward = row % 2 == 0;
            const double y = row * stepover;
            for (int k = 1; k <= pieces; ++k) {
                const double x = forward ? width * k / pieces : width - width * k / pieces;
                text += "G1 X" + number(x) + " Y" + number(y) + "\n";
            }
            if (row + 1 == rows) break;
            const double x = forward ? width : 0;
            // A half circle up to the next row: counter-clockwise at the right end, clockwise at the left.
            const std::string arc = forward ? "G3" : "G2";
            text += arc + " X" + number(x) + " Y" + number(y + stepover) +
                    (rewrite ? " R" + number(stepover / 2) : " I0 J" + number(stepover / 2)) + "\n";
        }
        text += "G0 Z" + number(5) + "\n";
    }
    return text + (rewrite ? "%\n" : "M30\n");
}

// Two 10 km programs compared: seconds, the peak growth of resident memory during the comparison (MB), the
// cutting length of each (km) and the pieces of the lowest level.
void compareTenKilometres(benchmark::State& state, double step) {
    const int layers = 84;
    const std::string a = pocket(layers, step, false), b = pocket(layers, step, true);
    double peak = 0, best = 1e300;
    for (auto _ : state) {
        const double before = qv::bench::startPeak();
        const auto start = std::chrono::steady_clock::now();
        const qv::RoundTripReport report = qv::RoundTrip::compareNC(a, b);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, qv::bench::peakGrowthKB(before));
        if (report.problems != 0) state.SkipWithError(report.text().c_str());
        benchmark::DoNotOptimize(report);
    }
    const qv::RoundTrip::NCPath path = qv::RoundTrip::parseNC(a);
    double length = 0;
    for (int row = 0; row < 400; ++row) length += 300 + (row + 1 < 400 ? 0.25 * 3.141592653589793 : 0);
    state.counters["km_each"] = length * layers / 1e6;
    state.counters["level_moves"] = static_cast<double>(path.deepest.size());
    state.counters["best_s"] = best;
    state.counters["peak_MB"] = peak / 1024;
    state.counters["text_MB"] = static_cast<double>(a.size() + b.size()) / 1e6;
}

// A pocket in 84 layers 0.1 mm apart: the lowest level is the last layer's 120 m. Goal: a few seconds, a few
// hundred MB.
void BM_CompareNC10kmPocket(benchmark::State& state) { compareTenKilometres(state, 0.1); }
BENCHMARK(BM_CompareNC10kmPocket)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 10 km all at one depth (84 passes over the same raster): every move is at the lowest level.
void BM_CompareNC10kmOneDepth(benchmark::State& state) { compareTenKilometres(state, 0); }
BENCHMARK(BM_CompareNC10kmOneDepth)->Unit(benchmark::kMillisecond)->Iterations(2);

// 500,000 clockwise half circles of 0.004 mm (radius 0.002, near the controller's least) along X, starting
// offset mm along Y.
std::string tinyArcs(double offset) {
    std::string text = "G21 G90\nG0 X0 Y" + qv::formatFixed(offset, 4) + " Z5\nG1 Z-1 F300\n";
    text.reserve(20'000'000);
    for (int i = 1; i <= 500'000; ++i) text += "G2 X" + qv::formatFixed(i * 0.004, 4) + " I0.002 J0\n";
    return text + "M2\n";
}

void BM_CompareNC500000TinyArcs(benchmark::State& state) {
    const std::string a = tinyArcs(0), b = tinyArcs(0.003);
    for (auto _ : state) {
        const qv::RoundTripReport report = qv::RoundTrip::compareNC(a, b);
        if (report.lines.size() != 3) state.SkipWithError("the paths were not compared");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_CompareNC500000TinyArcs)->Unit(benchmark::kMillisecond)->Iterations(2);

// Two circles of 50 m that touch at one point: every point of one lies far from most of the other.
void BM_CompareNCFarApartCircles(benchmark::State& state) {
    const std::string a = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I7950 J0\nM2\n";
    const std::string b = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I-7950 J0\nM2\n";
    for (auto _ : state) {
        const qv::RoundTripReport report = qv::RoundTrip::compareNC(a, b);
        if (report.lines.size() != 3) state.SkipWithError("the paths were not compared");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_CompareNCFarApartCircles)->Unit(benchmark::kMillisecond)->Iterations(2);

// A dense tangle: 20,000 slots of 20 mm all through one point (a star), against the same slots in another
// order. Every slot crosses every other one, so a point near the middle lies in the box of every slot.
std::string star(bool shuffled) {
    constexpr int slots = 20'000;
    std::string text = "G21 G90 F1000\nG0 Z5\n";
    text.reserve(static_cast<size_t>(slots) * 80);
    for (int i = 0; i < slots; ++i) {
        // Co-prime steps visit every slot once in another order.
        const int k = shuffled ? static_cast<int>((static_cast<long long>(i) * 7919) % slots) : i;
        const double a = 3.141592653589793 * k / slots, x = 10 * std::cos(a), y = 10 * std::sin(a);
        text += "G0 X" + qv::formatFixed(x, 4) + " Y" + qv::formatFixed(y, 4) + "\nG1 Z-1\nG1 X" + qv::formatFixed(-x, 4) +
                " Y" + qv::formatFixed(-y, 4) + "\nG0 Z5\n";
    }
    return text + "M2\n";
}

void BM_CompareNCStarTangle(benchmark::State& state) {
    const std::string a = star(false), b = star(true);
    double peak = 0;
    for (auto _ : state) {
        const double before = qv::bench::startPeak();
        const qv::RoundTripReport report = qv::RoundTrip::compareNC(a, b);
        peak = std::max(peak, qv::bench::peakGrowthKB(before));
        if (report.problems != 0) state.SkipWithError(report.text().c_str());
        benchmark::DoNotOptimize(report);
    }
    state.counters["peak_MB"] = peak / 1024;
}
BENCHMARK(BM_CompareNCStarTangle)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
