// Speed of snapping the pointer over a drawing of 100,000 vertices: one call against candidates kept for
// the document revision, and the reading of those candidates once per revision. Goal: under 2 ms per call.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "canvas/SnapEngine.h"
#include "document/Project.h"

namespace {

// 25,000 closed four-corner polylines (100,000 vertices) on a 1 mm pitch grid of 5 mm cells, every
// second one with a bulge, and a translation matrix on each.
const qv::Project& snapProject() {
    static const qv::Project project = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers>\n"
                          "    <layer name=\"L\" color=\"10,20,30\">\n      <objects>\n";
        for (int id = 1; id <= 25000; ++id) {
            const std::string x = std::to_string((id % 160) * 5), y = std::to_string((id / 160) * 5);
            const std::string b = id % 2 ? " b=\"0.41421356\"" : "";
            xml += "        <pline id=\"" + std::to_string(id) +
                   "\" Closed=\"true\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0 1\"/><pts><p" + b + ">" + x + "," +
                   y + ",0</p><p>" + x + ".75," + y + ",0</p><p>" + x + ".75," + y + ".5,0</p><p>" + x + "," + y +
                   ".5,0</p></pts></pline>\n";
        }
        xml += "      </objects>\n    </layer>\n  </layers>\n</CADFile>\n";
        return qv::Project(xml);
    }();
    return project;
}

void BM_SnapCachedCandidates(benchmark::State& state) {
    const qv::SnapCandidates candidates(snapProject().shapes());
    qv::ViewportCamera camera;
    camera.scale = 1.5;
    double x = 100;
    for (auto _ : state) {
        x = x > 700 ? 100 : x + 3.7;
        benchmark::DoNotOptimize(qv::SnapEngine::snap(camera, {x, x * 0.6}, candidates, 1, true, true));
    }
    state.counters["candidates"] = static_cast<double>(candidates.size());
}
BENCHMARK(BM_SnapCachedCandidates)->Unit(benchmark::kMillisecond);

void BM_SnapCandidatesOfARevision(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qv::SnapCandidates(snapProject().shapes()).size());
}
BENCHMARK(BM_SnapCandidatesOfARevision)->Unit(benchmark::kMillisecond);

}  // namespace
