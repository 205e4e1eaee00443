// The window's share of replicating a machined part 2,000 times (the edit itself is NestingBench's
// BM_Replicate2000): the edit path's snapshot and reload, the project tree rebuilt and selecting the
// 4,000 objects, the canvas framed and repainted at 1440 × 900. Goal: under 1 s. The replication inside
// the edit is timed apart and left out of the reported time (counter "replicate_ms"); the other counters
// split the share (the rest is the repaint, which samples the new objects).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <memory>
#include <string>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "app/DocumentSession.h"
#include "canvas/gui/DrawingView.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "platform/headless/HeadlessTimers.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"
#include "workspace/gui/ProjectTreeView.h"

namespace {

using Clock = std::chrono::steady_clock;

// A 20 × 10 plate with a Ø3 hole, profiled with one saved tab.
std::unique_ptr<qv::Project> machinedPart() {
    auto project = std::make_unique<qv::Project>(qv::Project::blank());
    const std::string rect = project->addRect(qv::V(0, 0), 20, 10);
    const std::string hole = project->addCircle(qv::V(5, 5), 3);
    const qv::Operation profile =
        qv::createOperation(*project, "profile", {rect, hole}, qv::CAMSettings(), false, qv::sampleTools());
    xmlNode* tab = qv::appendElement(qv::ensure(profile.node(), "Tabs"), "HoldingTab");
    qv::put(tab, "ParentEntityID", rect);
    qv::put(qv::ensure(tab, "Normal"), "X", "0");
    qv::put(qv::ensure(tab, "Normal"), "Y", "-1");
    project->reload();
    return project;
}

struct Window {
    qv::HeadlessPlatform platform;
    qv::DocumentSession session{platform.services()};
    qv::ReliefCache reliefs;
    std::unique_ptr<qv::DrawingView> view;
    std::unique_ptr<qv::TreeController> tree;
    QImage image{QSize(1440, 900), QImage::Format_ARGB32_Premultiplied};

    Window() {
        view = std::make_unique<qv::DrawingView>(session, reliefs);
        view->resize(1440, 900);
        tree = std::make_unique<qv::TreeController>(session, view->state().selected, [] {});
        tree->view()->resize(360, 800);
    }
    void open() {
        session.setProject(machinedPart());
        tree->rebuild();
        view->fit();
        paint();
    }
    void paint() {
        QPainter painter(&image);
        view->paint(painter);
    }
};

void BM_ReplicationWindowShare(benchmark::State& state) {
    Window window;
    double replicateSeconds = 0, editSeconds = 0, treeSeconds = 0, fitSeconds = 0;
    for (auto _ : state) {
        window.open();
        const auto start = Clock::now();
        Clock::duration inside{};
        std::vector<std::string> made;
        const bool kept = window.session.mutate("Powiel z obróbką", [&](qv::Project& project) {
            const auto begin = Clock::now();
            made = qv::replicate(project, {"1", "2"}, 2000, std::nullopt, 0, 2, false);
            inside = Clock::now() - begin;
        });
        const auto afterEdit = Clock::now();
        made.insert(made.begin(), {"1", "2"});
        window.tree->tree().showSelection(made);
        const auto afterTree = Clock::now();
        window.view->fit();
        const auto afterFit = Clock::now();
        window.paint();
        fitSeconds += std::chrono::duration<double>(afterFit - afterTree).count();
        const Clock::duration total = Clock::now() - start;
        editSeconds += std::chrono::duration<double>(afterEdit - start - inside).count();
        treeSeconds += std::chrono::duration<double>(afterTree - afterEdit).count();
        if (!kept || made.size() != 4000) state.SkipWithError("the replication was not kept");
        state.SetIterationTime(std::chrono::duration<double>(total - inside).count());
        replicateSeconds += std::chrono::duration<double>(inside).count();
    }
    const auto perIteration = [&](double seconds) { return 1000 * seconds / double(state.iterations()); };
    state.counters["replicate_ms"] = perIteration(replicateSeconds);
    state.counters["edit_ms"] = perIteration(editSeconds);  // snapshot, reload, session listeners
    state.counters["tree_ms"] = perIteration(treeSeconds);  // the tree selecting the 4,000 objects
    state.counters["fit_ms"] = perIteration(fitSeconds);
}
BENCHMARK(BM_ReplicationWindowShare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
