// The main window's GUI thread when a closed polyline of 200,000 points is selected, from the project tree
// and by a click on its outline in the canvas, until the inspector shows its rows (heading, every point
// row) and the canvas its selection, and 200 ms after. A 5 ms probe timer measures the longest gap between
// its ticks (goal: never over two frames, 33 ms). Counters: select_gap_ms (the longest gap), shown_ms (the
// selection to the rows on show). Offscreen, or on X11 with QUORVANE_GUI_PLATFORM=xcb under xvfb-run.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../BenchShapes.h"
#include "GuiProbe.h"
#include "canvas/gui/DrawingView.h"
#include "document/NumberText.h"
#include "platform/Files.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtTimers.h"
#include "shell/AppController.h"
#include "workspace/gui/InspectorView.h"
#include "workspace/gui/LeftPanel.h"

namespace {
namespace inspectorselect {

constexpr int kRingPoints = 200'000;

// One closed wavy ring of kRingPoints points around (100, 100), radius 50 mm, as a file holds it.
std::string ringDrawing() {
    std::string points;
    for (const qv::V& p : qv::bench::wavy(100, 100, 50, 1, 60, kRingPoints))
        points += "<p>" + qv::number(p.x) + "," + qv::number(p.y) + ",0</p>";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers><layer name=\"Rysunek\">"
           "<objects><pline id=\"1\" Closed=\"true\"><pts>" + points +
           "</pts></pline><circle id=\"2\" c=\"300,100,0\" d=\"10\"/></objects></layer></layers><MachiningOptions/>"
           "<parts><part Name=\"Część\" Enabled=\"true\"><machineops/></part></parts></CADFile>\n";
}

struct RingDesk {
    // Headless services but for the main-thread hand-off, which the desktop's loop runs.
    qv::HeadlessPlatform headless;
    qv::QtMainThread mainThread;
    qv::AppController controller{{headless.alerts, headless.form, headless.dialogs, headless.panels, headless.timers,
                                  mainThread, headless.clipboard, headless.links}};

    RingDesk() {
        controller.start({"quorvane"});
        controller.window()->resize(1440, 900);
        controller.window()->show();
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("quorvane-bench-ring-" + std::to_string(::getpid()) + ".cb");
        qv::writeFileAtomically(file, ringDrawing());
        controller.session().load(file);
        std::filesystem::remove(file);
        controller.drawingView()->fit();
        settle();
    }
    // The inspector shows the ring: its heading and a row for each point and the others.
    bool ringShown() {
        qv::LeftPanel& panel = *controller.leftPanel();
        return panel.heading()->text() != QStringLiteral("Właściwości") &&
               panel.table()->model()->rowCount() > kRingPoints && controller.drawingView()->state().selected.contains("1");
    }
    void clear() {
        controller.selectShapes({}, false);
        settle();
    }
    static void settle() {
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // A left click on the ring's first vertex in the canvas, as the window system delivers it.
    void clickRing() {
        qv::DrawingView& view = *controller.drawingView();
        const QPointF at = view.toWidget(view.state().camera.screen(qv::V(151, 100, 0)));
        const QPointF global = view.mapToGlobal(at);
        QCoreApplication::postEvent(&view, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                           Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&view, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                           Qt::NoButton, Qt::NoModifier));
    }
};

// Selects the ring with `select` on each round and measures the window's thread until it is shown.
void measureSelection(benchmark::State& state, const std::function<void(RingDesk&)>& select) {
    RingDesk desk;
    double gap = 0, shown = 0;
    for (auto _ : state) {
        desk.clear();
        qv::bench::GapProbe probe;
        double started = 0, done = -1;
        QTimer::singleShot(0, [&] {
            started = probe.now();
            select(desk);
        });
        QEventLoop loop;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (started > 0 && done < 0 && desk.ringShown()) done = probe.now();
            if (done >= 0 && probe.now() > done + 200) loop.quit();
            if (probe.now() > started + 60'000) loop.quit();
        });
        watch.start();
        loop.exec();
        probe.stop();
        if (done < 0) {
            state.SkipWithError("the ring was never shown selected");
            return;
        }
        gap = std::max(gap, probe.longestWithin(started, probe.now()));
        shown = std::max(shown, done - started);
    }
    state.counters["select_gap_ms"] = gap;
    state.counters["shown_ms"] = shown;
}

void BM_SelectLargePolylineInTree(benchmark::State& state) {
    measureSelection(state, [](RingDesk& desk) { desk.controller.selectShape("1"); });
}
BENCHMARK(BM_SelectLargePolylineInTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_SelectLargePolylineOnCanvas(benchmark::State& state) {
    measureSelection(state, [](RingDesk& desk) { desk.clickRing(); });
}
BENCHMARK(BM_SelectLargePolylineOnCanvas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace inspectorselect
}  // namespace
