// Speed of the G-code comparison on many tiny arcs: 500,000 arcs a few micrometres long in each program,
// so that thousands of sampled points share every millimetre of the path; and on two long paths far apart.
#include <benchmark/benchmark.h>

#include <string>

#include "document/NumberText.h"
#include "interchange/RoundTrip.h"

namespace {

// 500,000 clockwise half circles of 0.001 mm along X, starting offset mm along Y.
std::string tinyArcs(double offset) {
    std::string text = "G21 G90\nG0 X0 Y" + qv::formatFixed(offset, 4) + " Z5\nG1 Z-1 F300\n";
    text.reserve(20'000'000);
    for (int i = 1; i <= 500'000; ++i) text += "G2 X" + qv::formatFixed(i * 0.001, 4) + " I0.0005 J0\n";
    return text;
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

// Two circles of 50 m that touch at one point, each sampled into about 1,000,000 points: every point of one
// lies far from most of the other. Goal: about a second.
void BM_CompareNCFarApartCircles(benchmark::State& state) {
    const std::string a = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I7950 J0\n";
    const std::string b = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG2 X0 Y0 I-7950 J0\n";
    for (auto _ : state) {
        const qv::RoundTripReport report = qv::RoundTrip::compareNC(a, b);
        if (report.lines.size() != 3) state.SkipWithError("the paths were not compared");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_CompareNCFarApartCircles)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
