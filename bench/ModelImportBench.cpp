// The STL import without the window: the largest binary STL under 40 MB (799,998 triangles) from the open
// panel through the placement form (answered headless) to the model stored as one undoable edit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentSession.h"
#include "app/ModelImport.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "threed/STLFile.h"

namespace {

// A wavy 100 × 40 mm surface of 1000 × 400 cells, two triangles each, less the last two triangles:
// 84 + 50 × 799,998 bytes, just under the 40 MB limit.
std::string largestSTL() {
    std::vector<qv::Tri3> mesh;
    mesh.reserve(800'000);
    const auto at = [](int column, int row) {
        const double x = column * 0.1, y = row * 0.1;
        return qv::V(x, y, 2 * std::sin(x * 0.3) * std::cos(y * 0.2));
    };
    for (int row = 0; row < 400; ++row)
        for (int column = 0; column < 1000; ++column) {
            mesh.push_back({at(column, row), at(column + 1, row), at(column + 1, row + 1)});
            mesh.push_back({at(column, row), at(column + 1, row + 1), at(column, row + 1)});
        }
    mesh.resize(799'998);
    return qv::STLFile::binary(mesh);
}

// That file in a temporary folder, and a session on headless services; the folder goes with it.
struct LargestSTLDesk {
    std::filesystem::path folder = qv::createTemporaryFolder("quorvane-bench-");
    std::filesystem::path file = folder / "Powierzchnia.stl";
    qv::HeadlessPlatform platform;
    qv::Settings settings{folder / "settings.json"};
    qv::DocumentSession session{platform.services(), settings};

    LargestSTLDesk() { qv::writeFileAtomically(file, largestSTL()); }
    ~LargestSTLDesk() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_ImportLargestSTL(benchmark::State& state) {
    LargestSTLDesk desk;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        desk.session.setProject(std::make_unique<qv::Project>(qv::Project::blank()));
        desk.platform.panels.openAnswers.push_back(desk.file);
        // A new corner each run, so the relief cache never answers from an earlier run.
        desk.platform.dialogs.answers.push_back(qv::ModelDialogAnswer{{"x", std::to_string(++run)}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(qv::importSTLFile(desk.session));
    }
}
BENCHMARK(BM_ImportLargestSTL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The share of reading: the file read, parsed and its flat faces found.
void BM_ReadLargestSTL(benchmark::State& state) {
    LargestSTLDesk desk;
    for (auto _ : state) benchmark::DoNotOptimize(qv::readSTLSource(desk.file));
}
BENCHMARK(BM_ReadLargestSTL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What one small edit costs the GUI thread once the project holds that model: a circle added (the undo
// snapshot serialises the whole document with the model's 40 MB of text), then undone.
void BM_EditBesideLargestModel(benchmark::State& state) {
    LargestSTLDesk desk;
    desk.session.setProject(std::make_unique<qv::Project>(qv::Project::blank()));
    desk.platform.panels.openAnswers.push_back(desk.file);
    desk.platform.dialogs.answers.push_back(qv::ModelDialogAnswer{});
    qv::importSTLFile(desk.session);
    for (auto _ : state) {
        desk.session.mutate("Okrąg", [](qv::Project& project) { project.addCircle({10, 10}, 5); });
        desk.session.undo();
    }
}
BENCHMARK(BM_EditBesideLargestModel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
