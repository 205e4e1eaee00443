// The script window's GUI thread during a run of the fractal-noise surface (1.2 million points, as the
// script benchmark's fbm surface): a 5 ms probe timer measures the longest gap between its ticks while
// the worker runs the script (goal: never over 16 ms); the start of the run (the document's bytes taken)
// and the hand-back of the result (the whole-document swap with its reload, the undo snapshot of the
// document before, the tree and canvas following) are timed, with the repaint that follows. The second
// run replaces the first one's surface, so its snapshot holds a surface too. Argument 0 runs the script on
// the worker thread, 1 in a child process of the program, as the desktop does.
// BM_ScriptWindowCancel: an endless script cancelled after a second; cancel_ms is the time from "Anuluj"
// to the result back on the main thread (goal: under 500 ms).
// Counters: probe_max_ms, start_ms, apply_first_ms (the first run, which also fits the view to the new
// drawing), apply_rerun_ms, repaint_ms, run_s, document_mb.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <chrono>
#include <vector>

#include "GuiProbe.h"
#include "app/gui/ScriptWindow.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace {

const char* const kFbmSurface =
    "const c = [];\n"
    "for (let i = 0; i < 1000; i++) {\n"
    "  const a = 2 * Math.PI * i / 1000;\n"
    "  c.push([60 + 50 * Math.cos(a) * (1 + 0.1 * Math.sin(7 * a)), 50 + 40 * Math.sin(a)]);\n"
    "}\n"
    "surface({ name: 'Bench', width: 120, height: 100, z: (u, v) => -2 - fbm(u / 10, v / 10) });";

// Runs on the worker thread (0) or in a child process of the program (1); false when this build does not
// know the program.
bool chooseRunner(qv::ScriptWindow& window, benchmark::State& state) {
    qv::ScriptRunSetup& setup = window.controller().runSetup();
    setup.timeLimit = 600;
    setup.program.reset();
    if (state.range(0) == 0) return true;
#ifdef QUORVANE_EXECUTABLE
    setup.program = QUORVANE_EXECUTABLE;
    return true;
#else
    state.SkipWithError("the program's path is not known to this build");
    return false;
#endif
}

// The script window of a started program, its runner chosen and the script typed; null when this build
// cannot run it so.
qv::ScriptWindow* scriptWindowWith(qv::AppController& controller, benchmark::State& state, const QString& script) {
    controller.start({"quorvane"});
    controller.openScriptWindow();
    qv::ScriptWindow& window = *controller.scriptWindow();
    if (!chooseRunner(window, state)) return nullptr;
    window.editor()->setPlainText(script);
    return &window;
}

void BM_ScriptWindowSurfaceRun(benchmark::State& state) {
    qv::HeadlessPlatform platform;
    qv::AppController controller(platform.services());
    qv::ScriptWindow* shown = scriptWindowWith(controller, state, QString::fromUtf8(kFbmSurface));
    if (!shown) return;
    qv::ScriptWindow& window = *shown;
    QCoreApplication::processEvents();

    double probeMax = 0, start = 0, repaint = 0, run = 0;
    std::vector<double> apply;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        window.controller().runScript();
        const auto started = std::chrono::steady_clock::now();
        // The GUI thread's loop while the script runs; what the run hands back before its result (log lines)
        // counts as a gap too.
        double longest = 0;
        auto handBack = started, applied = started;
        for (;;) {
            longest = std::max(longest, qv::bench::longestGapUntilHandBack(platform.mainThread));
            handBack = std::chrono::steady_clock::now();
            platform.mainThread.drain();
            applied = std::chrono::steady_clock::now();
            if (!window.controller().running()) break;
            longest = std::max(longest, std::chrono::duration<double, std::milli>(applied - handBack).count());
        }
        QCoreApplication::processEvents();
        const auto painted = std::chrono::steady_clock::now();
        if (window.controller().running() || window.controller().console().find("✓ ") == std::string::npos) {
            state.SkipWithError(window.controller().console().c_str());
            return;
        }
        probeMax = std::max(probeMax, longest);
        start = std::max(start, std::chrono::duration<double, std::milli>(started - begin).count());
        apply.push_back(std::chrono::duration<double, std::milli>(applied - handBack).count());
        repaint = std::max(repaint, std::chrono::duration<double, std::milli>(painted - applied).count());
        run = std::chrono::duration<double>(applied - begin).count();
    }
    state.counters["probe_max_ms"] = probeMax;
    state.counters["start_ms"] = start;
    state.counters["apply_first_ms"] = apply.front();
    state.counters["apply_rerun_ms"] = apply.back();
    state.counters["repaint_ms"] = repaint;
    state.counters["run_s"] = run;
    state.counters["document_mb"] = static_cast<double>(controller.session().project()->data().size()) / 1e6;
}
BENCHMARK(BM_ScriptWindowSurfaceRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ScriptWindowCancel(benchmark::State& state) {
    qv::HeadlessPlatform platform;
    qv::AppController controller(platform.services());
    qv::ScriptWindow* shown = scriptWindowWith(controller, state, QStringLiteral("while (true) {}"));
    if (!shown) return;
    qv::ScriptWindow& window = *shown;
    double cancel = 0;
    for (auto _ : state) {
        window.controller().runScript();
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto asked = std::chrono::steady_clock::now();
        window.controller().cancel();
        while (platform.mainThread.queued() == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        cancel = std::max(cancel, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
        platform.mainThread.drain();
        if (window.controller().console() != "✗ Przerwano.\nRysunek bez zmian.") {
            state.SkipWithError(window.controller().console().c_str());
            return;
        }
    }
    state.counters["cancel_ms"] = cancel;
}
BENCHMARK(BM_ScriptWindowCancel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
