// Speed of DXF imports whose blocks are copied many times: arrays and nested blocks of objects that make
// nothing (a polyline of 2,000 vertices on one point, a line of no length, a circle of radius 0) and of
// objects that make objects (a point, a square), at 4^3 to 4^9 copies. What makes nothing costs what the
// file holds, whatever the number of copies; what makes objects costs what it makes, up to the limits.
// Copies that lie apart but whose vertices' coordinates sum alike (fans of lines turned about the origin,
// a polyline through shears) cost what they make too, never a comparison of each with every other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "interchange/DXFTestSupport.h"
#include "document/Project.h"
#include "interchange/DXFImport.h"
#include "platform/CAMError.h"

namespace {

namespace t = qv::test;

// The block's content by argument: 0 a polyline of 2,000 vertices on one point, 1 a line of no length,
// 2 a circle of radius 0, 3 a point, 4 a square of side 5.
t::DXFLines content(long long kind) {
    switch (kind) {
        case 0: return t::polylineOf(2'000, [](int) { return std::pair<std::string, std::string>("12.5", "-7.25"); }, 2'000);
        case 1: return t::dxfLine(3, 3, 3, 3);
        case 2: return {"0", "CIRCLE", "10", "4", "20", "4", "40", "0"};
        case 3: return {"0", "POINT", "10", "1", "20", "2"};
        default: return t::dxfPolyline({{0, 0}, {5, 0}, {5, 5}, {0, 5}}, true);
    }
}

// Arguments: the content (see above), 0 for one array of 2^levels × 2^levels copies or 1 for `levels`
// levels of blocks each inserting the one below 4 times, and levels (3, 5, 7 or 9). Counters: copies,
// file_KB, seconds (the faster run), work (the values and points read again for copies; -1 when refused),
// refused (1 when a limit refused the drawing).
void BM_DXFCopies(benchmark::State& state) {
    const long long kind = state.range(0), nested = state.range(1), levels = state.range(2);
    const long long side = 1LL << levels;
    const std::string text = nested ? t::nestedBlocksDXF(content(kind), static_cast<int>(levels), 4, 10, 0, t::dxfLine(0, -9, 9, -9))
                                    : t::blockGridDXF(content(kind), side, side, 10, t::dxfLine(0, -9, 9, -9));
    double best = 1e300;
    long long work = -1;
    bool refused = false;
    for (auto _ : state) {
        qv::Project project = qv::Project::blank();
        const auto start = std::chrono::steady_clock::now();
        try {
            work = qv::importDXF(project, text, true).work;
        } catch (const qv::CAMError&) {
            refused = true;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["copies"] = static_cast<double>(side * side);
    state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
    state.counters["seconds"] = best;
    state.counters["work"] = static_cast<double>(work);
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_DXFCopies)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}, {3, 5, 7, 9}})
    ->ArgNames({"content", "nested", "levels"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// One import of the drawing, timed: the faster run's seconds, the objects created and the copies dropped
// as doubled (-1 when refused) as counters.
void timeImport(benchmark::State& state, const std::string& text) {
    double best = 1e300;
    long long created = -1, doubled = -1;
    for (auto _ : state) {
        qv::Project project = qv::Project::blank();
        const auto start = std::chrono::steady_clock::now();
        try {
            const qv::DXFImportReport report = qv::importDXF(project, text, true);
            created = static_cast<long long>(report.created.size());
            const auto found = report.skipped.find("zdublowane");
            doubled = found == report.skipped.end() ? 0 : found->second;
        } catch (const qv::CAMError&) {
            created = doubled = -1;
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["file_KB"] = static_cast<double>(text.size()) / 1e3;
    state.counters["seconds"] = best;
    state.counters["created"] = static_cast<double>(created);
    state.counters["doubled"] = static_cast<double>(doubled);
}

// Three levels of blocks, each inserting the one below 47 times turned about the origin: 103,823 lines,
// no two alike. Argument: 1 for lines through the origin (their ends sum to the origin, every one alike),
// 0 for lines from the origin outward.
void BM_DXFLineFans(benchmark::State& state) { timeImport(state, t::lineFanDXF(3, 47, state.range(0) != 0)); }
BENCHMARK(BM_DXFLineFans)->ArgName("through_origin")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A closed polyline of 20,000 vertices running back and forth along the X axis, copied through K shears
// along X (the copies differ at two vertices, their coordinate sums alike). Argument: K.
void BM_DXFShearedCopies(benchmark::State& state) { timeImport(state, t::shearedCopiesDXF(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_DXFShearedCopies)->ArgName("K")->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Three levels of blocks, each inserting the one below 47 times sheared along X: 103,823 open polylines, no
// two alike, each holding the one segment they all share.
void BM_DXFSharedSegment(benchmark::State& state) { timeImport(state, t::sharedSegmentFanDXF(3, 47)); }
BENCHMARK(BM_DXFSharedSegment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
