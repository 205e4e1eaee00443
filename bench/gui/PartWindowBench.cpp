// The 3D part window's GUI thread at a reload: a plate 300 × 200 mm cut out around its outline, with 400
// through holes and a pocket, previewed at the full 800,000 cells. Timed: the reload itself on the GUI
// thread (feature list, fields, info lines, the document copy handed to the worker; goal under 16 ms), the
// longest gap of a 5 ms probe timer while the worker builds the height map and mesh (goal under 16 ms), and
// the hand-back of the mesh to the window. Counters: reload_ms, probe_max_ms, apply_ms, build_s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

#include "GuiProbe.h"
#include "app/gui/PartWindow.h"
#include "document/Project.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ExtrudeFeature.h"

namespace {

void addPlateFeatures(qv::DocumentSession& session) {
    session.mutate("Wyciągnięcie", [](qv::Project& project) {
        const std::string plate = project.addRect({0, 0}, 300, 200);
        std::vector<std::string> holes;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 25; ++column)
                holes.push_back(project.addCircle({10 + column * 11.5, 10 + row * 9.0}, 5));
        const std::string pocket = project.addRect({60, 160}, 180, 30);
        qv::addExtrude(project, "Obrys", "outline", 3, {plate});
        qv::addExtrude(project, "Otwory", "through", 3, holes);
        qv::addExtrude(project, "Kieszeń", "cut", 4, {pocket});
    });
}

void BM_PartWindowReload(benchmark::State& state) {
    qv::HeadlessPlatform platform;
    qv::AppController controller(platform.services());
    controller.start({"quorvane"});
    addPlateFeatures(controller.session());
    controller.openPartWindow();
    qv::PartWindow& window = *controller.partWindow();
    // The first preview lands and is drawn before measuring.
    for (int i = 0; i < 100 && !window.mesh(); ++i) {
        platform.mainThread.waitForQueued(1, std::chrono::milliseconds(100));
        platform.mainThread.drain();
    }
    QCoreApplication::processEvents();
    double reload = 1e300, probeMax = 0, apply = 1e300, build = 0, repaint = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.controller().reload();
        const auto reloaded = std::chrono::steady_clock::now();
        const double longest = qv::bench::longestGapUntilHandBack(platform.mainThread);
        const auto handBack = std::chrono::steady_clock::now();
        platform.mainThread.drain();
        const auto applied = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        repaint = std::max(repaint, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - applied).count());
        reload = std::min(reload, std::chrono::duration<double, std::milli>(reloaded - start).count());
        probeMax = std::max(probeMax, longest);
        apply = std::min(apply, std::chrono::duration<double, std::milli>(applied - handBack).count());
        build = std::chrono::duration<double>(handBack - start).count();
        if (window.controller().info().find("Materiał") == std::string::npos)
            state.SkipWithError(window.controller().info().c_str());
    }
    state.counters["reload_ms"] = reload;
    state.counters["probe_max_ms"] = probeMax;
    state.counters["apply_ms"] = apply;
    state.counters["build_s"] = build;
    state.counters["repaint_ms"] = repaint;
}
BENCHMARK(BM_PartWindowReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
