// Speed of the project document on a 20 MB drawing of 100,000 objects: loading, listing, re-saving.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "document/Project.h"

namespace {

// About 20 MB: 100,000 closed polylines of four vertices (one with a bulge), each with a matrix, in ten
// layers, and 100 operations.
const std::string& largeProject() {
    static const std::string bytes = [] {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\">\n  <layers>\n";
        int id = 1;
        for (int layer = 0; layer < 10; ++layer) {
            xml += "    <layer name=\"L" + std::to_string(layer) + "\" color=\"10,20,30\">\n      <objects>\n";
            for (int i = 0; i < 10000; ++i, ++id) {
                const std::string x = std::to_string(id % 1000), y = std::to_string(id / 1000);
                xml += "        <pline id=\"" + std::to_string(id) +
                       "\" Closed=\"true\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0.5 0.25 0 1\"/><pts><p b=\"0.41421356\">" +
                       x + "," + y + ",0</p><p>" + x + ".75," + y + ",0</p><p>" + x + ".75," + y + ".5,0</p><p>" + x +
                       "," + y + ".5,0</p></pts></pline>\n";
            }
            xml += "      </objects>\n    </layer>\n";
        }
        xml += "  </layers>\n  <parts><part><machineops>\n";
        for (int i = 0; i < 100; ++i)
            xml += "    <profile><Name>Op " + std::to_string(i) + "</Name><primitive><prim>" + std::to_string(i + 1) +
                   "</prim></primitive><CutFeedrate state=\"Value\">800</CutFeedrate></profile>\n";
        xml += "  </machineops></part></parts>\n</CADFile>\n";
        return xml;
    }();
    return bytes;
}

void BM_ProjectLoad(benchmark::State& state) {
    const std::string& bytes = largeProject();
    for (auto _ : state) {
        qv::Project project(bytes);
        benchmark::DoNotOptimize(project.shapes().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);

// What the project tree and the canvas read of every object.
void BM_ProjectListShapes(benchmark::State& state) {
    qv::Project project(largeProject());
    for (auto _ : state) {
        size_t points = 0;
        for (const qv::Shape& shape : project.shapes()) {
            benchmark::DoNotOptimize(shape.label());
            points += shape.sampled().size();
        }
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_ProjectListShapes)->Unit(benchmark::kMillisecond);

// An unchanged CamBam project hands back its bytes; a changed one is serialised.
void BM_ProjectDataChanged(benchmark::State& state) {
    qv::Project project(largeProject());
    project.setChanged(true);
    for (auto _ : state) benchmark::DoNotOptimize(project.data());
}
BENCHMARK(BM_ProjectDataChanged)->Unit(benchmark::kMillisecond);

void BM_ProjectSaveOwnFormatWithBackup(benchmark::State& state) {
    qv::Project project(largeProject());
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        project.setChanged(true);
        project.save(folder / "duzy.qvx");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProjectSaveOwnFormatWithBackup)->Unit(benchmark::kMillisecond);

// The whole round a user makes: open the project, list every object as the tree and canvas do, save it
// again in our own format.
void BM_ProjectLoadListSave(benchmark::State& state) {
    const std::string& bytes = largeProject();
    const auto folder = std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (auto _ : state) {
        qv::Project project(bytes);
        size_t points = 0;
        for (const qv::Shape& shape : project.shapes()) {
            benchmark::DoNotOptimize(shape.label());
            points += shape.sampled().size();
        }
        benchmark::DoNotOptimize(points);
        project.setChanged(true);
        project.save(folder / "duzy.qvx");
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProjectLoadListSave)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
