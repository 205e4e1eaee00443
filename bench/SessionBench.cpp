// Speed and memory of the edit path on the 20 MB, 100,000-object project: one kept edit, one undo, with
// compressed and with plain snapshots, and the history after 50 edits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "BenchSession.h"
#include "LargeProject.h"
#include "app/DocumentSession.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"

namespace {

// A session on headless services with the large project open.
struct LargeSession : qv::bench::HeadlessSession {
    explicit LargeSession(bool compressed) {
        session.setSnapshotCompression(compressed);
        session.setProject(std::make_unique<qv::Project>(qv::bench::largeProject()));
    }
};

// One kept edit: snapshot (serialise, compress), the move, link propagation, reload.
void BM_SessionMutate(benchmark::State& state) {
    LargeSession large(state.range(0) != 0);
    int i = 0;
    for (auto _ : state)
        if (!large.edit(i++)) state.SkipWithError("edit refused");
    state.counters["snapshotMB"] =
        static_cast<double>(large.session.history().storedBytes()) / 1e6 / static_cast<double>(large.session.history().undoGroups());
}
BENCHMARK(BM_SessionMutate)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond)->UseRealTime();

// One undo (or redo) step: the current state kept as the opposite step, the snapshot read back.
void BM_SessionUndo(benchmark::State& state) {
    LargeSession large(state.range(0) != 0);
    large.edit(0);
    bool undo = true;
    for (auto _ : state) {
        if (undo) large.session.undo();
        else large.session.redo();
        undo = !undo;
    }
    if (!large.platform.alerts.shown.empty()) state.SkipWithError("undo failed");
}
BENCHMARK(BM_SessionUndo)->Arg(1)->Arg(0)->ArgName("compressed")->Unit(benchmark::kMillisecond)->UseRealTime();

// Fifty edits: the history stays within its bound.
void BM_SessionFiftyEditsHistory(benchmark::State& state) {
    for (auto _ : state) {
        LargeSession large(state.range(0) != 0);
        for (int i = 0; i < 50; ++i) large.edit(i);
        state.counters["historyMB"] = static_cast<double>(large.session.history().storedBytes()) / 1e6;
        state.counters["steps"] = static_cast<double>(large.session.history().undoGroups());
        if (large.session.history().storedBytes() > qv::UndoHistory::defaultLimitBytes)
            state.SkipWithError("history above its bound");
    }
}
BENCHMARK(BM_SessionFiftyEditsHistory)->Arg(1)->Arg(0)->ArgName("compressed")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
