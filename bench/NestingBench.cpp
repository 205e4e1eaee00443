// Speed of nesting by shape on a large sheet and of replicating a machined part 2,000 times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "generators/SheetLayout.h"
#include "tools/selftest/SampleTools.h"

namespace {

using qv::V;

// A toothed wheel of 2,000 points, about 30 mm across.
std::vector<std::vector<V>> wheel() {
    std::vector<V> ring;
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * std::numbers::pi * i / 2000;
        // The integer division i / 25 holds the radius for 25 points and then flips it: points 0
        // to 24 lie at 13 mm, 25 to 49 at 15 mm. The 2,000 points make 80 such runs, so 40 teeth,
        // and the outer radius of 15 gives the 30 mm width.
        const double r = 13 + 2 * (((i / 25) % 2) ? 1 : 0);
        ring.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return {ring};
}

void BM_ShapeLayout2000(benchmark::State& state) {
    const auto outline = wheel();
    for (auto _ : state) {
        const auto placements = qv::shapeLayout(outline, 3000, 1500, 5, 0, true, 2000);
        // A layout that places fewer wheels does less work, so its time must not count as a result
        // for 2,000.
        if (placements.size() != 2000) state.SkipWithError("fewer than 2000 placements");
        benchmark::DoNotOptimize(placements.data());
    }
}
BENCHMARK(BM_ShapeLayout2000)->Unit(benchmark::kMillisecond);

void BM_Replicate2000(benchmark::State& state) {
    for (auto _ : state) {
        // Each iteration gets a new project, so copies from one run cannot enlarge the next;
        // building it stays outside the measured time.
        state.PauseTiming();
        qv::Project project = qv::Project::blank();
        const std::string rect = project.addRect(V(0, 0), 20, 10);
        const std::string hole = project.addCircle(V(5, 5), 3);
        const qv::Operation profile = qv::createOperation(project, "profile", {rect, hole}, qv::CAMSettings(), false, qv::sampleTools());
        xmlNode* tab = qv::appendElement(qv::ensure(profile.node(), "Tabs"), "HoldingTab");
        // The tab names its shape by the rectangle's id, a reference held inside the operation
        // besides the operation's own list of shapes.
        qv::put(tab, "ParentEntityID", rect);
        qv::put(qv::ensure(tab, "Normal"), "X", "0");
        qv::put(qv::ensure(tab, "Normal"), "Y", "-1");
        state.ResumeTiming();
        const auto ids = qv::replicate(project, {rect, hole}, 2000, std::nullopt, 0, 2, false);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(BM_Replicate2000)->Unit(benchmark::kMillisecond);

}  // namespace
