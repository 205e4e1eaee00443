// Speed of interchange on large inputs: a 300,000-line DXF imported with joining, 40,000 identical
// lines, the Hausdorff distance of two 10⁵-point paths, and reading a G-code program of 2,000,000 moves
// for comparison.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/NumberText.h"
#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"

namespace {

// 75,000 squares of four loose LINEs each on one layer, every square a chain that joins.
std::string squaresDXF() {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    auto line = [&](double x0, double y0, double x1, double y1) {
        text += "0\nLINE\n8\nRysunek\n10\n" + qv::formatGeneral(x0, 12) + "\n20\n" + qv::formatGeneral(y0, 12) +
                "\n11\n" + qv::formatGeneral(x1, 12) + "\n21\n" + qv::formatGeneral(y1, 12) + "\n";
    };
    for (int i = 0; i < 75000; ++i) {
        const double x = (i % 300) * 10.0, y = (i / 300) * 10.0;
        line(x, y, x + 5, y);
        line(x + 5, y, x + 5, y + 5);
        line(x + 5, y + 5, x, y + 5);
        line(x, y + 5, x, y);
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

void BM_ImportDXF300000LinesJoined(benchmark::State& state) {
    const std::string text = squaresDXF();
    for (auto _ : state) {
        state.PauseTiming();
        qv::Project project = qv::Project::blank();
        state.ResumeTiming();
        const qv::DXFImportReport report = qv::importDXF(project, text, true);
        if (report.joined != 75000) state.SkipWithError("the squares did not all join");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ImportDXF300000LinesJoined)->Unit(benchmark::kSecond)->Iterations(1);

// 40,000 copies of one line, half of them reversed: one branching group at two end keys that joins
// nothing, found in linear time and memory.
void BM_ImportDXF40000IdenticalLines(benchmark::State& state) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 40000; ++i)
        text += i % 2 ? "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n" : "0\nLINE\n8\n0\n10\n10\n20\n0\n11\n0\n21\n0\n";
    text += "0\nENDSEC\n0\nEOF\n";
    for (auto _ : state) {
        state.PauseTiming();
        qv::Project project = qv::Project::blank();
        state.ResumeTiming();
        const qv::DXFImportReport report = qv::importDXF(project, text, true);
        if (report.created.size() != 40000) state.SkipWithError("the lines were not all imported");
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ImportDXF40000IdenticalLines)->Unit(benchmark::kMillisecond)->Iterations(2);

// Two wavy rings of 10⁵ points each, 0.01 mm apart.
void BM_Hausdorff100kPoints(benchmark::State& state) {
    std::vector<qv::V> a, b;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        const double r = 500 + 5 * std::sin(40 * t);
        a.emplace_back(r * std::cos(t), r * std::sin(t));
        b.emplace_back((r + 0.01) * std::cos(t + 1e-6), (r + 0.01) * std::sin(t + 1e-6));
    }
    for (auto _ : state) benchmark::DoNotOptimize(qv::RoundTrip::hausdorff(a, b));
}
BENCHMARK(BM_Hausdorff100kPoints)->Unit(benchmark::kMillisecond);

// 2,000,000 short G1 moves (each under the 0.05 mm step, so one point each) with G2 arcs among them.
void BM_ParseNC2000000Moves(benchmark::State& state) {
    std::string text = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\n";
    text.reserve(60'000'000);
    for (int i = 1; i <= 2'000'000; ++i) {
        text += "G1 X" + qv::formatFixed((i % 2000) * 0.04, 4) + " Y" + qv::formatFixed((i / 2000) * 0.04, 4) + "\n";
    }
    for (auto _ : state) {
        const qv::RoundTrip::NCPath path = qv::RoundTrip::parseNC(text);
        benchmark::DoNotOptimize(path.cut.data());
    }
}
BENCHMARK(BM_ParseNC2000000Moves)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
