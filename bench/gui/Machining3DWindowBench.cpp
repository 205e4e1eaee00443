// The 3D machining window's GUI thread during a default run on the wavy relief (1000 × 1000 cells of
// 0.1 mm, with grooves): a 5 ms probe timer measures the longest gap between its ticks while the worker
// computes (goal: never over 16 ms), then the hand-back of the result is timed (the 900,000-cell stock
// mesh to the view, every move to the canvas, the report; goal: under 100 ms) with the repaint that
// follows. Counters: probe_max_ms, apply_ms, repaint_ms, moves, run_s (the whole run).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstring>

#include "../WavyRelief.h"
#include "GuiProbe.h"
#include "app/gui/Machining3DWindow.h"
#include "canvas/gui/DrawingView.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace {

// The relief as a "grid" model of the open project.
std::int64_t addWavyModel(qv::Project& project) {
    const qv::Relief relief = qv::bench::makeWavyRelief(true);
    std::string bytes(relief.z.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), relief.z.data(), bytes.size());
    return qv::addModel3D(project, qv::ReliefCache::shared(), "grid", "Fala", bytes,
                          {{"nx", "1000"}, {"ny", "1000"}, {"cell", "0.1"}, {"x", "0"}, {"y", "0"}});
}

void BM_Machining3DWindowRun(benchmark::State& state) {
    qv::HeadlessPlatform platform;
    qv::AppController controller(platform.services());
    controller.start({"quorvane"});
    const std::int64_t id = addWavyModel(*controller.session().project());
    controller.openMachining3D(id);
    qv::Machining3DWindow& window = *controller.machining3D();
    // The model's view is built on the pool, and the canvas's picture of the model on the relief cache's
    // worker; let both land and be drawn first, so the probe sees only the run.
    for (int i = 0; i < 100 && !window.mesh(); ++i) {
        platform.mainThread.waitForQueued(1, std::chrono::milliseconds(100));
        platform.mainThread.drain();
    }
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 2000) {
        platform.mainThread.drain();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    double probeMax = 0, apply = 1e300, run = 0, repaint = 0;
    size_t moves = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.controller().generate();
        const double longest = qv::bench::longestGapUntilHandBack(platform.mainThread);
        const auto handBack = std::chrono::steady_clock::now();
        platform.mainThread.drain();
        const auto applied = std::chrono::steady_clock::now();
        // The frames that follow: the window's report and the canvas with every move.
        QCoreApplication::processEvents();
        repaint = std::max(repaint, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - applied).count());
        probeMax = std::max(probeMax, longest);
        apply = std::min(apply, std::chrono::duration<double, std::milli>(applied - handBack).count());
        run = std::chrono::duration<double>(applied - start).count();
        moves = controller.drawingView()->state().toolpath.size();
        if (window.controller().programs().empty()) state.SkipWithError(window.controller().info().c_str());
    }
    state.counters["probe_max_ms"] = probeMax;
    state.counters["apply_ms"] = apply;
    state.counters["repaint_ms"] = repaint;
    state.counters["moves"] = static_cast<double>(moves);
    state.counters["run_s"] = run;
}
BENCHMARK(BM_Machining3DWindowRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
