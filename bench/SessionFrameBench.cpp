// What the window's thread still does itself on a 200,000-point document: the autosave's tick (and the copy
// in the own format its worker makes), an undo or redo step, and the export's joining of a run's programs.
// A frame is about 16 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSession.h"
#include "LargeProject.h"
#include "app/DocumentSession.h"
#include "app/NCExport.h"
#include "app/SnapshotHistory.h"
#include "document/AutosaveStore.h"
#include "camsetup/ToolPlan.h"
#include "document/NcNumber.h"
#include "document/ProjectFormat.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"

namespace {

// A session on headless services with 50,000 four-point polylines open, edited once.
struct PointsSession : qv::bench::HeadlessSession {
    PointsSession() {
        session.setProject(std::make_unique<qv::Project>(qv::bench::projectOfLayers(5)));
        edit(0);
        settle();
    }
    // What the workers do between two of the user's steps: the state's bytes and the compressed undo step.
    void settle() {
        session.documentBytesLater().get();
        session.waitForSnapshots();
    }
};

// The autosave's copy of a changed project in the own format, checked as a file would be: made on a worker
// for a document this large.
void BM_FrameAutosaveOwnFormat(benchmark::State& state) {
    PointsSession points;
    const qv::Project& project = *points.session.project();
    for (auto _ : state) benchmark::DoNotOptimize(project.fileData(qv::ProjectFormat::quorvane));
}
BENCHMARK(BM_FrameAutosaveOwnFormat)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the autosave tick of a changed project leaves on the window's thread; the copy's making and writing
// are waited for outside the measurement.
void BM_FrameAutosaveTick(benchmark::State& state) {
    PointsSession points;
    const std::string folder = (points.folder / "autozapis").string();
    ::setenv(qv::AutosaveStore::folderVariable, folder.c_str(), 1);
    qv::Project& project = *points.session.project();
    for (auto _ : state) {
        project.autosaveDirty = true;
        points.session.autosave().autosaveNow();
        state.PauseTiming();
        points.session.autosave().waitForQueue();
        points.platform.mainThread.drain();
        state.ResumeTiming();
    }
    if (points.session.autosave().writesQueued() != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("a copy was not written");
    ::unsetenv(qv::AutosaveStore::folderVariable);
}
// A tick takes far less than the copy waited for after it: a fixed count keeps the run short.
BENCHMARK(BM_FrameAutosaveTick)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// One undo or redo step (decompressing and reading the snapshot back), the workers settled between steps.
void BM_FrameUndoRedo(benchmark::State& state) {
    PointsSession points;
    bool undo = true;
    for (auto _ : state) {
        if (undo) points.session.undo();
        else points.session.redo();
        undo = !undo;
        state.PauseTiming();
        points.settle();
        state.ResumeTiming();
    }
    if (!points.platform.alerts.shown.empty()) state.SkipWithError("undo failed");
}
BENCHMARK(BM_FrameUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of an undo step: the snapshot decompressed (part 0), read into a tree (part 1), and the
// views of the open project rebuilt (part 2).
void BM_FrameUndoParts(benchmark::State& state) {
    PointsSession points;
    const qv::Snapshot snapshot = qv::Snapshot::make(*points.session.documentBytes());
    const std::string bytes = snapshot.bytes();
    qv::Project& project = *points.session.project();
    for (auto _ : state) {
        if (state.range(0) == 0) benchmark::DoNotOptimize(snapshot.bytes());
        else if (state.range(0) == 1) benchmark::DoNotOptimize(qv::Project(bytes));
        else project.reload();
    }
}
BENCHMARK(BM_FrameUndoParts)->DenseRange(0, 2)->ArgName("part")->Unit(benchmark::kMillisecond)->UseRealTime();

// A profile program over every polyline of the document: eight moves a contour, two tools.
std::vector<qv::NCProgram> contourPrograms() {
    std::vector<qv::NCProgram> programs(2);
    for (size_t k = 0; k < programs.size(); ++k) {
        qv::NCProgram& program = programs[k];
        program.toolNumber = static_cast<int>(k + 1);
        program.toolDiameter = 3.0 + static_cast<double>(k);
        program.toolProfile = "EndMill";
        program.text = "T" + std::to_string(k + 1) + " M6\nS24000 M3\n";
        const auto line = [&](bool rapid, qv::V p) {
            program.text += (rapid ? "G0 X" : "G1 X") + qv::ncNumber(p.x) + " Y" + qv::ncNumber(p.y) + " Z" +
                            qv::ncNumber(p.z) + (rapid ? "\n" : " F800\n");
            program.moves.push_back(qv::Move{p, rapid, rapid ? std::nullopt : std::optional<double>(800), std::nullopt});
        };
        for (int id = 1; id <= 25'000; ++id) {
            const double x = id % 1000, y = id / 1000 + 100.0 * static_cast<double>(k);
            line(true, qv::V(x, y, 5));
            line(false, qv::V(x, y, -1));
            line(false, qv::V(x + 0.75, y, -1));
            line(false, qv::V(x + 0.75, y + 0.5, -1));
            line(false, qv::V(x, y + 0.5, -1));
            line(false, qv::V(x, y, -1));
            line(true, qv::V(x, y, 5));
        }
        program.text += "M5\nM30\n";
    }
    return programs;
}

// What the window does with a finished export run: the programs joined with the canvas's copy of their
// moves (part 0), and the joined program converted for the machine for the preview (part 1).
void BM_FrameExportCombine(benchmark::State& state) {
    PointsSession points;
    const std::vector<qv::NCProgram> programs = contourPrograms();
    const qv::NCProgram joined = qv::ToolPlan::combine(programs, false, {});
    for (auto _ : state) {
        if (state.range(0) == 0) {
            qv::NCProgram combined = qv::ToolPlan::combine(programs, false, {});
            std::vector<qv::Move> shown = combined.moves;
            benchmark::DoNotOptimize(shown.data());
        } else {
            benchmark::DoNotOptimize(qv::machineProgram(points.session, joined, "bench.nc"));
        }
    }
    state.counters["moves"] = static_cast<double>(joined.moves.size());
}
BENCHMARK(BM_FrameExportCombine)->Arg(0)->Arg(1)->ArgName("part")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
