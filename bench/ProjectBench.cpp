// Speed of the project document on a 20 MB drawing of 100,000 objects: loading, listing, re-saving.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "LargeProject.h"
#include "document/Project.h"

namespace {

using qv::bench::largeProject;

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
