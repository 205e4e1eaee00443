// Speed of the project tree's rebuild after every edit: 100,000 objects in 100 layers and 2,000
// operations in 20 parts, grouped by layer and by part in one pass each.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/DocumentSession.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "workspace/TreeItem.h"

namespace {

// Builds the benchmark's project as XML text, which BM_TreeRebuild parses once into a session
// before timing repeated rebuilds of one tree over it. Every third object is a circle and the
// others are closed three-point polylines.
std::string treeProject() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n<layers>\n";
    int id = 1;
    for (int layer = 0; layer < 100; ++layer) {
        xml += "<layer name=\"Warstwa " + std::to_string(layer) + "\" color=\"10,20,30\"><objects>\n";
        // The id runs on across layers, so it stays unique: layer 0 holds 1 to 1000, layer 1
        // starts at 1001.
        for (int i = 0; i < 1000; ++i, ++id) {
            // Id 1002 gives x 2 and y 1, and as it divides by 3 it becomes a circle.
            const std::string x = std::to_string(id % 1000), y = std::to_string(id / 1000);
            xml += (id % 3 ? "<pline id=\"" + std::to_string(id) + "\" Closed=\"true\"><pts><p>" + x + "," + y +
                                 ",0</p><p>" + x + ".5," + y + ",0</p><p>" + x + ".5," + y + ".5,0</p></pts></pline>\n"
                           : "<circle id=\"" + std::to_string(id) + "\" c=\"" + x + "," + y + ",0\" d=\"0.4\"/>\n");
        }
        xml += "</objects></layer>\n";
    }
    xml += "</layers>\n<parts>\n";
    for (int part = 0; part < 20; ++part) {
        xml += "<part Name=\"Część " + std::to_string(part) + "\"><machineops>\n";
        // Each operation refers to one object by id, from 1 up to 19 * 100 + 99 + 1 = 2000, so all
        // of them point into the first two layers.
        for (int i = 0; i < 100; ++i)
            xml += "<profile><Name>Op " + std::to_string(part * 100 + i) + "</Name><primitive><prim>" +
                   std::to_string(part * 100 + i + 1) + "</prim></primitive></profile>\n";
        xml += "</machineops></part>\n";
    }
    xml += "</parts>\n</CADFile>\n";
    return xml;
}

void BM_TreeRebuild(benchmark::State& state) {
    const std::filesystem::path folder = qv::createTemporaryFolder("quorvane-bench-");
    qv::HeadlessPlatform platform;
    qv::Settings settings{folder / "settings.json"};
    qv::DocumentSession session{platform.services(), settings};
    // Generating and parsing the XML stay outside the timed loop.
    session.setProject(std::make_unique<qv::Project>(treeProject()));
    qv::ShapeIDSet canvas;
    qv::ProjectTree tree(session, canvas);
    for (auto _ : state) {
        tree.rebuild();
        // Keeps the compiler from discarding the rebuilt result as unused.
        benchmark::DoNotOptimize(tree.roots().data());
    }
    // Counts shapes and operations only, not layer or part headings.
    state.counters["rows"] = static_cast<double>(session.project()->shapes().size() + session.project()->operations().size());
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing.
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_TreeRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
