// Speed of the sketch solver on a 200-vertex contour, link propagation along a 2,000-link chain, and a
// constrained drag preview in a 40 MB project.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "constraints/ConstraintEdits.h"
#include "constraints/LinkConstraints.h"
#include "constraints/SketchSolver.h"
#include "document/Project.h"

namespace {

// A closed staircase of 200 vertices whose segments alternate horizontal and vertical, each keyed so;
// the closing diagonal is free.
std::string staircase(qv::Project& project) {
    // Step i adds (10i, 10i) and (10(i+1), 10i): i = 0 gives (0,0) and (10,0), i = 1 gives (10,10)
    // and (20,10). So segment 0 runs level, segment 1 upright, and the last point is (1000, 990).
    std::vector<qv::V> points;
    for (int i = 0; i < 100; ++i) {
        points.emplace_back(10.0 * i, 10.0 * i);
        points.emplace_back(10.0 * (i + 1), 10.0 * i);
    }
    const std::string id = project.addPolyline(points, true);
    std::vector<std::string> keys;
    // The number in a key is the segment's index, counted from its first vertex; even ones are
    // level. It stops at 198 because segment 199 is the diagonal from (1000, 990) back to (0, 0),
    // which neither key would fit.
    for (int s = 0; s < 199; ++s) keys.push_back((s % 2 == 0 ? "ch:" : "cv:") + std::to_string(s));
    qv::addConstraintMarkers(project, id, keys);
    return id;
}

void BM_SolveSketchDrag(benchmark::State& state) {
    qv::Project project = qv::Project::blank();
    const std::string id = staircase(project);
    const std::string bytes = project.data();
    int flip = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The solver changes the project it is given, so each pass needs a fresh copy to start
        // from the same unsolved contour. Reading it happens while the clock is paused.
        qv::Project copy(bytes);
        state.ResumeTiming();
        // Point 100 of the staircase starts at (500, 500); the target alternates between (503,
        // 498) and (504, 498).
        qv::solveSketch(copy, id, std::nullopt, qv::SketchDrag{100, qv::V(503.0 + (flip++ % 2), 498)});
        benchmark::DoNotOptimize(copy.shapes().size());
    }
}
BENCHMARK(BM_SolveSketchDrag)->Unit(benchmark::kMillisecond);

// Makes links + 1 circles, 3 apart along X. Circle i carries a marker naming circle i + 1, and the
// last one carries none, so chain(2000) ends at id 2001.
std::string chain(int links) {
    std::string xml = R"(<?xml version="1.0" encoding="utf-8"?><CADFile Version="0.9.8.0" Name="t" units="Millimeters"><layers><layer name="L" color="255,0,0"><objects>)";
    for (int i = 1; i <= links + 1; ++i) {
        xml += "<circle id=\"" + std::to_string(i) + "\" c=\"" + std::to_string(3 * i) + ",0,0\" d=\"2\"><mat m=\"Identity\"/>";
        if (i <= links) xml += "<!--VorelCAM.Dimension.v1:lhor:" + std::to_string(i + 1) + ":c:c-->";
        xml += "</circle>";
    }
    return xml + "</objects></layer></layers><parts/></CADFile>";
}

// Every object of the chain follows when its far end moves.
void BM_PropagateLinksChain(benchmark::State& state) {
    qv::Project project(chain(2000));
    double dy = 1;
    for (auto _ : state) {
        project.move({"2001"}, 0, dy);
        // The project is kept between passes, so the sign flips to give every pass a real
        // displacement without the chain drifting away.
        dy = -dy;
        qv::propagateLinks(project);
    }
}
BENCHMARK(BM_PropagateLinksChain)->Unit(benchmark::kMillisecond);

// About 40 MB of small polylines and one H/V-constrained rectangle (id "r").
const std::string& largeConstrainedProject() {
    // Built on the first call and kept, so later callers share the same text.
    static const std::string bytes = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers>\n"
                          "    <layer name=\"L\" color=\"10,20,30\">\n      <objects>\n";
        xml += "        <pline id=\"r\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>40,0,0</p><p>40,20,0</p>"
               "<p>0,20,0</p></pts><!--VorelCAM.Dimension.v1:ch:0--><!--VorelCAM.Dimension.v1:cv:1-->"
               "<!--VorelCAM.Dimension.v1:ch:2--><!--VorelCAM.Dimension.v1:cv:3--></pline>\n";
        for (int id = 1; id <= 200000; ++id) {
            // Id 1234 lands at x = 234, y = 1; whole numbers let the corners be formed by
            // appending ".75" and ".5".
            const std::string x = std::to_string(id % 1000), y = std::to_string(id / 1000);
            xml += "        <pline id=\"" + std::to_string(id) +
                   "\" Closed=\"true\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0 1\"/><pts><p>" + x + "," + y +
                   ",0</p><p>" + x + ".75," + y + ",0</p><p>" + x + ".75," + y + ".5,0</p><p>" + x + "," + y +
                   ".5,0</p></pts></pline>\n";
        }
        xml += "      </objects>\n    </layer>\n  </layers>\n  <parts/>\n</CADFile>\n";
        return xml;
    }();
    return bytes;
}

void BM_PreviewDragLargeProject(benchmark::State& state) {
    // Read once before the loop, which keeps parsing out of the measured time.
    qv::Project project(largeConstrainedProject());
    int flip = 0;
    for (auto _ : state) {
        // Corner 2 of the rectangle starts at (40, 20) and is pulled to (50, 30) or (51, 30) in
        // turn.
        qv::VertexPreview preview = qv::previewDrag(project, "r", 2, qv::V(50.0 + (flip++ % 2), 30));
        benchmark::DoNotOptimize(preview.element.node());
    }
    state.counters["bytes"] = static_cast<double>(largeConstrainedProject().size());
}
BENCHMARK(BM_PreviewDragLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
