// Speed of interchange on large inputs: a 300,000-line DXF imported with joining (alone, and beside
// ezdxf reading the same file), 40,000 identical lines, drawings of a few kilobytes that would expand far
// past the project limit, the Hausdorff distance of two 10⁵-point paths, and reading a G-code
// program of 2,000,000 moves for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "DXFSquares.h"
#include "interchange/DXFTestSupport.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "interchange/DXFDuplicates.h"
#include "interchange/DXFImport.h"
#include "interchange/RoundTrip.h"
#include "interchange/EzdxfOracle.h"
#include "ResidentMemory.h"

namespace {

using qv::bench::squareLines;
using qv::bench::squaresDXF;

// Minor and major page faults of this process so far.
long pageFaults() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}


// Prints the page faults of the import (first touches of fresh memory, costly on some machines) and the
// one-minute load average.
void BM_ImportDXF300000LinesJoined(benchmark::State& state) {
    const std::string text = squaresDXF();
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qv::Project project = qv::Project::blank();
        const long before = pageFaults();
        state.ResumeTiming();
        const qv::DXFImportReport report = qv::importDXF(project, text, true);
        state.PauseTiming();
        faults += pageFaults() - before;
        state.ResumeTiming();
        if (report.joined != 75000) state.SkipWithError("the squares did not all join");
        benchmark::DoNotOptimize(report);
    }
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];
}
BENCHMARK(BM_ImportDXF300000LinesJoined)->Unit(benchmark::kSecond)->Iterations(1);

// The same 75,000 squares as a full drawing program writes them: handles, owners, subclass markers, z
// values and numbers with a decimal point, about 37 MB.
std::string squaresDXFVerbose() {
    std::string text =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n4\n  9\n$HANDSEED\n  5\n"
        "FFFFFF\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    text.reserve(38'000'000);
    auto number = [](double value) {
        std::string out = qv::formatGeneral(value, 12);
        return out.find('.') == std::string::npos ? out + ".0" : out;
    };
    unsigned handle = 0x100;
    char hex[16];
    auto line = [&](double x0, double y0, double x1, double y1) {
        std::snprintf(hex, sizeof hex, "%X", handle++);
        text += "  0\nLINE\n  5\n" + std::string(hex) + "\n330\n1F\n100\nAcDbEntity\n  8\nRysunek\n100\nAcDbLine\n 10\n" +
                number(x0) + "\n 20\n" + number(y0) + "\n 30\n0.0\n 11\n" + number(x1) + "\n 21\n" + number(y1) +
                "\n 31\n0.0\n";
    };
    squareLines(line);
    return text + "  0\nENDSEC\n  0\nEOF\n";
}

// Our import of the 37 MB drawing (with joining) next to ezdxf's readfile of the same file in the same
// run: ours_s, ezdxf_s, ezdxf_over_ours (the speed ratio), peak_over_file (the file's bytes plus the
// import's peak growth of resident memory, over the file size) and load (the one-minute load average).
void BM_ImportDXFVersusEzdxf(benchmark::State& state) {
    const std::string text = squaresDXFVerbose();
    double best = 1e300, peak = 0;
    for (auto _ : state) {
        std::optional<qv::Project> project(qv::Project::blank());
        const double before = qv::bench::startPeak();
        const auto start = std::chrono::steady_clock::now();
        const qv::DXFImportReport report = qv::importDXF(*project, text, true);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peak = std::max(peak, qv::bench::peakGrowthKB(before));
        if (report.joined != 75000) state.SkipWithError("the squares did not all join");
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    const double fileBytes = static_cast<double>(text.size());
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["ours_s"] = best;
    state.counters["peak_over_file"] = (fileBytes + peak * 1024) / fileBytes;
    double load[1] = {0};
    if (::getloadavg(load, 1) == 1) state.counters["load"] = load[0];

    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("quorvane-bench-" + std::to_string(::getpid()) + ".dxf");
    std::ofstream(file, std::ios::binary) << text;
    const std::optional<std::string> out = qv::test::ezdxf(
        "import sys, time, ezdxf\nstart = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
        "print(time.perf_counter() - start)\n",
        file.string());
    std::filesystem::remove(file);
    const double ezdxfSeconds = out ? std::atof(out->c_str()) : 0;
    if (ezdxfSeconds > 0) {
        state.counters["ezdxf_s"] = ezdxfSeconds;
        state.counters["ezdxf_over_ours"] = ezdxfSeconds / best;
    } else {
        state.SetLabel("ezdxf missing: /usr/bin/python3 cannot import ezdxf (python3-ezdxf)");
    }
}
BENCHMARK(BM_ImportDXFVersusEzdxf)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// 40,000 copies of one line, half of them reversed: one line kept and the other copies dropped as doubled,
// found in linear time and memory.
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
        const auto doubled = report.skipped.find(std::string(qv::dxfimport::doubledLabel));
        if (report.created.size() != 1 || doubled == report.skipped.end() || doubled->second != 39999) {
            state.SkipWithError("the copies were not dropped as doubled");
            break;
        }
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ImportDXF40000IdenticalLines)->Unit(benchmark::kMillisecond)->Iterations(2);

// Drawings of a few kilobytes that expand far past the project limit, refused as the walk counts what
// they would write, and one whose array mostly leaves the drawing's range, imported: by argument, (0) the
// block of a 200-vertex outline in 299,000 rows, (1) 200 vertices 1e-6 apart near X 9,000,000 in 299,000
// rows 0 apart, (2) the same near the origin 1 mm apart, (3) a block inserting the outline 400 times,
// inserted 50 times, (4) the outline in 299,000 rows 1,000 km apart, of which ten lie in the range.
// Each with joining and without. Counters: seconds (the faster of the two runs), peak_MB (the larger
// growth of resident memory), file_KB.
void BM_DXFThatExpandsFarPastWhatItHolds(benchmark::State& state) {
    namespace t = qv::test;
    const std::string texts[] = {
        t::insertArrayDXF(299'000),
        t::blockArrayDXF(t::nearPointPolyline(9'000'000), 299'000, 0),
        t::blockArrayDXF(t::nearPointPolyline(0), 299'000, 1),
        t::nestedInsertsDXF(t::outlinePolyline(), 400, 50),
        t::blockArrayDXF(t::outlinePolyline(), 299'000, 1'000'000),
    };
    const std::string& text = texts[state.range(0)];
    const bool refused = state.range(0) != 4;
    double best = 1e300, peak = 0;
    for (auto _ : state) {
        for (const bool join : {true, false}) {
            qv::Project project = qv::Project::blank();
            const double before = qv::bench::startPeak();
            const auto start = std::chrono::steady_clock::now();
            bool wasRefused = false;
            try {
                qv::importDXF(project, text, join);
            } catch (const qv::CAMError&) {
                wasRefused = true;
            }
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            peak = std::max(peak, qv::bench::peakGrowthKB(before));
            if (wasRefused != refused) state.SkipWithError(refused ? "the drawing was not refused" : "the drawing was refused");
        }
    }
    state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
    state.counters["seconds"] = best;
    state.counters["peak_MB"] = peak / 1024;
}
BENCHMARK(BM_DXFThatExpandsFarPastWhatItHolds)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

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

// 2,000,000 short G1 moves, the last 1,999,000 of them (with the plunge) at the lowest level, which holds
// at most 2,000,000.
void BM_ParseNC2000000Moves(benchmark::State& state) {
    std::string text = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-0.5 F300\n";
    text.reserve(60'000'000);
    for (int i = 1; i <= 2'000'000; ++i) {
        if (i == 1000) text += "G1 Z-1\n";
        text += "G1 X" + qv::formatFixed((i % 2000) * 0.04, 4) + " Y" + qv::formatFixed((i / 2000) * 0.04, 4) + "\n";
    }
    text += "M2\n";
    for (auto _ : state) {
        const qv::RoundTrip::NCPath path = qv::RoundTrip::parseNC(text);
        if (path.deepest.size() != 1'999'002) state.SkipWithError("the lowest level was not kept");
        benchmark::DoNotOptimize(path.deepest.data());
    }
}
BENCHMARK(BM_ParseNC2000000Moves)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
