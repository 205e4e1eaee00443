// What the window's thread does, and what the worker does, for edits whose check grows with the drawing, on
// a profile of 20,000 points: OK in the new-operation dialog (the test generation) and holding tabs switched
// on (their check against the tool rings). Argument 0 is the edit as the window's thread made it whole;
// 1 what the window's thread does now (the document's bytes taken, then the edit without its check made
// from the trial's snapshot); 2 the trial on the worker (a copy read, the whole edit, the undo snapshot).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BenchShapes.h"
#include "app/DocumentSession.h"
#include "app/EditTrial.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "generators/TabSwitch.h"
#include "platform/Files.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "tools/selftest/SampleTools.h"

namespace {

using Change = qv::EditTrial::Edit;

// A session on headless services over a wavy contour of 20,000 points, 240 mm across (id `outline`), with
// its outside profile when asked (tabs off).
struct ProfileSession {
    std::filesystem::path folder = qv::createTemporaryFolder("quorvane-bench-");
    qv::HeadlessPlatform platform;
    qv::Settings settings{folder / "settings.json"};
    qv::DocumentSession session{platform.services(), settings};
    std::string outline;

    explicit ProfileSession(bool profile) {
        qv::Project project = qv::Project::blank();
        outline = project.addPolyline(qv::bench::wavy(0, 0, 120, 4, 37, 20000), true);
        if (profile) {
            qv::CAMSettings cut;
            cut.tool = 1;
            (void)qv::createOperation(project, "profile", {outline}, cut, false, qv::sampleTools());
        }
        session.setProject(std::make_unique<qv::Project>(std::move(project)));
        session.update();
    }
    ~ProfileSession() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // One round of the edit in the argument's way; the edit is undone outside the timing. False, with the
    // benchmark stopped by its error, when the edit was refused (the caller leaves its loop: the timing
    // may not be touched after the error).
    bool round(benchmark::State& state, const Change& change) {
        const auto refused = [&] {
            state.SkipWithError("edit refused");
            return false;
        };
        if (state.range(0) == 0) {
            if (!session.mutate("Edycja", [&](qv::Project& p) { change(p, {}); })) return refused();
        } else if (state.range(0) == 1) {
            auto trial = std::make_shared<qv::EditTrial>(session);
            state.PauseTiming();
            qv::checkInPlace(qv::EditTrial::check(trial, "", change));
            state.ResumeTiming();
            if (!trial->commit(session, "Edycja", change)) return refused();
        } else {
            state.PauseTiming();
            auto trial = std::make_shared<qv::EditTrial>(session);
            const qv::LongCheck check = qv::EditTrial::check(trial, "", change);
            state.ResumeTiming();
            qv::checkInPlace(check);
            state.PauseTiming();
            if (!trial->commit(session, "Edycja", change)) return refused();
            state.ResumeTiming();
        }
        state.PauseTiming();
        session.undo();
        state.ResumeTiming();
        return true;
    }
};

// OK in the new-operation dialog: an outside profile of the contour with the sample 3 mm cutter.
void BM_NewOperationEdit(benchmark::State& state) {
    ProfileSession desk(false);
    const qv::ToolSnapshot tools = qv::sampleTools();
    qv::CAMSettings cut;
    cut.tool = 1;
    for (auto _ : state)
        if (!desk.round(state, [&](qv::Project& project, qv::TrialCheck check) {
                (void)qv::createOperation(project, "profile", {desk.outline}, cut, false, tools, "SpiralMill_CW", check);
            }))
            break;
}
BENCHMARK(BM_NewOperationEdit)->Arg(0)->Arg(1)->Arg(2)->ArgName("way")->Unit(benchmark::kMillisecond)->UseRealTime();

// Holding tabs switched on for the profile of the contour.
void BM_TabsOnEdit(benchmark::State& state) {
    ProfileSession desk(true);
    const qv::ToolSnapshot tools = qv::sampleTools();
    for (auto _ : state)
        if (!desk.round(state, [&](qv::Project& project, qv::TrialCheck check) {
                qv::setTabs(project, true, project.operations().at(0), tools, check);
            }))
            break;
}
BENCHMARK(BM_TabsOnEdit)->Arg(0)->Arg(1)->Arg(2)->ArgName("way")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
