// Speed of vertex handles and one committed vertex move on a 100,000-point polyline in a 40 MB project.
#include <benchmark/benchmark.h>

#include <string>

#include "document/Project.h"
#include "sketch/VertexEditing.h"
#include "sketch/EditablePolyline.h"

namespace {

// About 40 MB: 190,000 small closed polylines with matrices, one open polyline of 100,000 points
// (id "big"), and 100 operations, each with a saved holding tab on a small polyline.
const std::string& largeVertexProject() {
    static const std::string bytes = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers>\n"
                          "    <layer name=\"L\" color=\"10,20,30\">\n      <objects>\n";
        xml += "        <pline id=\"big\" Closed=\"false\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 5 5 0 1\"/><pts>";
        for (int i = 0; i < 100000; ++i)
            xml += "<p>" + std::to_string(i) + ".5," + std::to_string(i % 7) + ",0</p>";
        xml += "</pts></pline>\n";
        for (int id = 1; id <= 190000; ++id) {
            const std::string x = std::to_string(id % 1000), y = std::to_string(id / 1000);
            xml += "        <pline id=\"" + std::to_string(id) +
                   "\" Closed=\"true\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0 1\"/><pts><p b=\"0.41421356\">" + x +
                   "," + y + ",0</p><p>" + x + ".75," + y + ",0</p><p>" + x + ".75," + y + ".5,0</p><p>" + x + "," +
                   y + ".5,0</p></pts></pline>\n";
        }
        xml += "      </objects>\n    </layer>\n  </layers>\n  <parts><part><machineops>\n";
        for (int i = 0; i < 100; ++i)
            xml += "    <profile><Name>Op " + std::to_string(i) + "</Name><primitive><prim>" + std::to_string(i + 1) +
                   "</prim></primitive><Tabs><HoldingTab><ParentEntityID>" + std::to_string(i + 1) +
                   "</ParentEntityID><ParametricPoint>0.25</ParametricPoint></HoldingTab></Tabs></profile>\n";
        xml += "  </machineops></part></parts>\n</CADFile>\n";
        return xml;
    }();
    return bytes;
}

void BM_VertexHandles(benchmark::State& state) {
    qv::Project project(largeVertexProject());
    for (auto _ : state) benchmark::DoNotOptimize(qv::vertexHandles(project, "big").size());
    state.counters["MB"] = static_cast<double>(largeVertexProject().size()) / 1e6;
}
BENCHMARK(BM_VertexHandles)->Unit(benchmark::kMillisecond);

// Every iteration moves point 50,000 to the other of two places, so every commit changes the document.
void BM_SetVertexWorld(benchmark::State& state) {
    qv::Project project(largeVertexProject());
    bool up = false;
    for (auto _ : state) {
        up = !up;
        qv::setVertexWorld(project, "big", 50000, qv::V(50005.5, up ? 20 : 10));
    }
}
BENCHMARK(BM_SetVertexWorld)->Unit(benchmark::kMillisecond);

// The holding-tab guard every vertex call runs over the whole document, measured alone.
void BM_SavedTabParents(benchmark::State& state) {
    qv::Project project(largeVertexProject());
    for (auto _ : state) benchmark::DoNotOptimize(qv::savedTabParents(project).size());
}
BENCHMARK(BM_SavedTabParents)->Unit(benchmark::kMillisecond);

}  // namespace
