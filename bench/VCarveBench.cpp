// Speed of V-carving: a line of lettering end to end, and the offset levels of one region computed on
// several threads against the same levels one after another.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchShapes.h"
#include "camsetup/TextOutline.h"
#include "camsetup/VCarve.h"
#include "geometry/Geometry.h"
#include "tools/selftest/SampleTools.h"

namespace {

using qv::V;
using qv::VCarveSettings;
namespace VCarve = qv::VCarve;

// 40 characters, 20 mm high, in the sans-serif face.
std::vector<VCarve::Ring> textLine() {
    return qv::TextOutline::rings("Quorvane: V-carving 40 znakow, 20 mm! OK", "Helvetica", 20, V(0, 0));
}

// Tool 0, step 0.1 mm; the text is carved with a 60° bit of 12 mm as deep as the cone allows, the logo
// 3 mm deep with a 90° bit of 20 mm.
VCarveSettings bit(double angle, double diameter, double maxDepth) {
    VCarveSettings s;
    s.tool = 0;
    s.angle = angle;
    s.diameter = diameter;
    s.maxDepth = maxDepth;
    return s;
}
const VCarveSettings sixtyDegrees = bit(60, 12, 0);
const VCarveSettings flatBottom = bit(90, 20, 3);

// A 4,000-point wavy outline about 120 mm across.
VCarve::Region logo() { return {qv::bench::wavy(0, 0, 60, 3, 11, 4000)}; }

// The loops of one region, level after level on one thread.
size_t sequentialLoops(const VCarve::Region& region, const VCarveSettings& s) {
    const double t = s.halfTan(), coarse = std::min(std::max(s.step, 0.2 * t), 3 * s.step);
    size_t loops = 0;
    for (double e = s.step / 2;; e += e < t * s.depthLimit() ? s.step : coarse) {
        const std::vector<qv::GeometryRing> rings = qv::Geometry::offset(region, -e);
        if (rings.empty()) return loops;
        loops += rings.size();
    }
}

void BM_VCarveTextLine(benchmark::State& state) {
    const std::vector<VCarve::Ring> rings = textLine();
    const VCarveSettings& s = sixtyDegrees;
    qv::NCProgram program;
    const qv::CAMRunContext context = qv::sampleRun();
    std::vector<std::string> ids;
    for (size_t i = 1; i <= rings.size(); ++i) ids.push_back(std::to_string(i));
    for (auto _ : state) program = VCarve::generate(rings, ids, s, "bench", context);
    state.counters["rings"] = static_cast<double>(rings.size());
    state.counters["moves"] = static_cast<double>(program.moves.size());
    state.counters["kbytes"] = static_cast<double>(program.text.size()) / 1000;
}
BENCHMARK(BM_VCarveTextLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 1 for the levels on several threads (VCarve::loops), 0 for one after another.
void BM_VCarveTextLevels(benchmark::State& state) {
    const std::vector<VCarve::Region> regions = VCarve::components(textLine());
    const VCarveSettings& s = sixtyDegrees;
    size_t loops = 0;
    for (auto _ : state) {
        loops = 0;
        for (const VCarve::Region& region : regions)
            loops += state.range(0) ? VCarve::loops(region, s).size() : sequentialLoops(region, s);
    }
    state.counters["regions"] = static_cast<double>(regions.size());
    state.counters["loops"] = static_cast<double>(loops);
}
BENCHMARK(BM_VCarveTextLevels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VCarveLogoLevels(benchmark::State& state) {
    const VCarve::Region region = logo();
    const VCarveSettings& s = flatBottom;
    size_t loops = 0;
    for (auto _ : state) loops = state.range(0) ? VCarve::loops(region, s).size() : sequentialLoops(region, s);
    state.counters["loops"] = static_cast<double>(loops);
}
BENCHMARK(BM_VCarveLogoLevels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
