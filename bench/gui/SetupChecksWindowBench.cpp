// The main window's GUI thread while the checks that grow with the drawing run, on a closed contour of
// 200,000 points (a wavy band 200 × 3 mm) with a profile operation: the V-carve dialog opened from the
// menu, "Generuj i pokaż 3D" pressed (the dialog's contour check, then the carving behind the progress
// sheet until the 3D preview shows), and holding tabs switched on from the menu behind the sheet. A 5 ms
// probe timer measures the longest gap between its ticks in each stretch (goal: never over two frames,
// 33 ms), and the first paint of the dialog and of each sheet is timed from the moment it was shown
// (goal: within a frame or two). Counters: open_gap_ms (menu to the dialog painted), generate_gap_ms (the
// press to the 3D preview and the canvas showing the edited drawing, and 300 ms after), tabs_gap_ms (the
// menu to 100 ms after the tabs are on and the canvas shows the edited drawing: the serialisation, the
// canvas's preparation and the repaint of the edit included), dialog_paint_ms, sheet_paint_ms,
// tabs_sheet_paint_ms; open_ms, generate_s and tabs_ms are the stretches' whole times (tabs_ms until the
// tabs are on), tabs_drawn_ms until the canvas shows them. The gaps count what the machine's other load
// does to the window's thread too: read them on a quiet machine. Offscreen, or on X11 with
// QUORVANE_GUI_PLATFORM=xcb under xvfb-run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GuiProbe.h"
#include "app/gui/CAMWindows.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/gui/SetupDialogs.h"
#include "canvas/gui/DrawingView.h"
#include "document/NumberText.h"
#include "platform/Files.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtTimers.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"

namespace {

constexpr int kPoints = 200'000;

// A drawing with one closed contour of kPoints points as a file holds it (the drawing tools make polylines of
// at most 100,000 points; a file or an import may hold more): a wavy band 200 mm long and 3 mm wide, as a
// long line of lettering would be, its edges rippling by 0.2 mm.
std::string largeContourDrawing() {
    std::string points;
    const int edge = kPoints / 2;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < edge; ++i) {
            const double x = side == 0 ? 200.0 * i / (edge - 1) : 200.0 * (edge - 1 - i) / (edge - 1);
            const double y = (side == 0 ? 1.5 : -1.5) + 0.2 * std::sin(x * 3);
            points += "<p>" + qv::number(x) + "," + qv::number(y) + ",0</p>";
        }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" units=\"Millimeters\" "
           "Name=\"Kontur\"><layers><layer name=\"Rysunek\"><objects><pline id=\"1\" Closed=\"true\"><pts>" +
           points + "</pts></pline></objects></layer></layers><MachiningOptions/><parts><part Name=\"Część\" "
           "Enabled=\"true\"><machineops/></part></parts></CADFile>\n";
}

// When a window of the watched kind was first shown, and when it (or anything inside it) first painted after
// that, on the probe's clock.
class WindowWatch : public QObject {
public:
    WindowWatch(const qv::bench::GapProbe& probe, std::function<bool(QWidget*)> watched)
        : probe_(probe), watched_(std::move(watched)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WindowWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::optional<double> shown, painted;
    // From shown to painted; a window never painted counts as never.
    double paintDelay() const { return shown && painted ? *painted - *shown : 1e9; }
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || !watched_(widget->window())) return false;
        if (event->type() == QEvent::Show && widget->isWindow() && !shown) shown = probe_.now();
        if (event->type() == QEvent::Paint && shown && !painted) painted = probe_.now();
        return false;
    }

private:
    const qv::bench::GapProbe& probe_;
    std::function<bool(QWidget*)> watched_;
};

// The main window over headless services but for the desktop's dialogs and main-thread hand-off, with the
// contour and its profile (tabs off).
struct Desk {
    qv::HeadlessPlatform headless;
    qv::QtMainThread mainThread;
    qv::QtModelDialogs dialogs{mainThread};
    qv::AppController controller{{headless.alerts, headless.form, dialogs, headless.panels, headless.timers,
                                  mainThread, headless.clipboard, headless.links}};
    std::string contour;
    bool made = false;

    Desk() {
        controller.start({"quorvane"});
        dialogs.add<qv::VCarveForm, qv::VCarveDialog>();
        dialogs.setParentWindow(controller.window());
        controller.window()->resize(1440, 900);
        controller.window()->show();
        // Opened from a file, as a person would.
        qv::Project project(largeContourDrawing());
        contour = project.shapes().at(0).id();
        qv::CAMSettings settings;
        settings.tool = 1;
        settings.diameter = 3;
        qv::put(qv::createOperation(project, "profile", {contour}, settings, false, qv::ToolSnapshot()).node(), "Name",
                "Obrys");
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("quorvane-bench-" + std::to_string(::getpid()) + ".cb");
        qv::writeFileAtomically(file, project.data());
        controller.session().load(file);
        std::filesystem::remove(file);
        made = controller.session().project()->operations().size() == 1;
        controller.drawingView()->fit();
        settle();
    }
    qv::DocumentSession& session() { return controller.session(); }
    // The canvas draws the document as it stands (a large drawing's outlines of the last edit have come back
    // from its worker).
    bool canvasCurrent() {
        return controller.drawingView()->state().drawnCurrent(session().project(), session().documentRevision());
    }
    QAction* action(const char* name) const { return controller.menuBar()->findChild<QAction*>(QString::fromLatin1(name)); }
    // Lets what the window has queued (the canvas's picture of the contour, repaints) land.
    static void settle() {
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// With QUORVANE_BENCH_SHOTS naming a folder, pictures of what a person sees while the work runs are written
// there: `widget` once it has painted, as <name>.png; true once written or not asked for.
bool shoot(QWidget* widget, const char* name) {
    const char* folder = std::getenv("QUORVANE_BENCH_SHOTS");
    if (!folder) return true;
    if (!widget || !widget->isVisible()) return false;
    return widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) +
                               QStringLiteral(".png"));
}

// The progress sheet over the window as it stands while the work runs, once it has painted.
bool shootSheet(const Desk& desk, const char* name) {
    for (qv::CAMSheet* sheet : desk.controller.window()->findChildren<qv::CAMSheet*>())
        if (sheet->isVisible() && sheet->painted()) return shoot(sheet, name);
    return false;
}

// Runs the window's loop with a person acting on each turn (every 2 ms) until `step` says it is done.
void act(const std::function<bool()>& step) {
    QEventLoop loop;
    QTimer person;
    person.setInterval(2);
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (step()) loop.quit();
    });
    person.start();
    loop.exec();
}

// The reason the desk could not be made, shown as the benchmark's error; empty when it was.
std::string unmade(const Desk& desk) {
    if (desk.made) return {};
    return desk.headless.alerts.shown.empty() ? "no profile" : desk.headless.alerts.shown.back().informative;
}

void BM_VCarveDialogOnLargeContour(benchmark::State& state) {
    Desk desk;
    if (const std::string reason = unmade(desk); !reason.empty()) {
        state.SkipWithError(reason.c_str());
        return;
    }
    double openGap = 0, generateGap = 0, dialogPaint = 0, sheetPaint = 0, openMs = 0, generateS = 0;
    for (auto _ : state) {
        desk.controller.drawingView()->state().selected = {desk.contour};
        desk.controller.drawingView()->update();
        Desk::settle();
        qv::bench::GapProbe probe;
        WindowWatch dialogWatch(probe, [](QWidget* window) { return qobject_cast<qv::VCarveDialog*>(window) != nullptr; });
        WindowWatch sheetWatch(probe, [](QWidget* window) { return qobject_cast<qv::CAMSheet*>(window) != nullptr; });
        double started = 0, pressed = -1, previewed = -1, drawn = -1;
        bool running = false, shot = false, dialogShot = false;
        QTimer::singleShot(0, [&] {
            started = probe.now();
            desk.action("vCarveSelection")->trigger();
        });
        act([&] {
            auto* dialog = qobject_cast<qv::VCarveDialog*>(QApplication::activeModalWidget());
            if (dialog && pressed < 0 && dialogWatch.painted) {
                pressed = probe.now();
                dialog->findChild<QPushButton*>(QStringLiteral("dialogApply"))->click();
                return false;
            }
            // The dialog while it checks the contours, after it has painted the check.
            if (dialog && dialog->checking() && !dialogShot && probe.now() > pressed + 100)
                dialogShot = shoot(dialog, "vcarve-dialog-checking");
            if (pressed < 0 || dialog) return false;
            running = running || desk.session().camCancellation();
            if (running && desk.session().camCancellation() && sheetWatch.painted && !shot)
                shot = shootSheet(desk, "vcarve-sheet-during-run");
            if (!running || desk.session().camCancellation()) return !desk.headless.alerts.shown.empty();
            if (previewed < 0) previewed = probe.now();
            if (!desk.canvasCurrent()) return false;
            if (drawn < 0) drawn = probe.now();
            // The frames after the preview opened and the canvas took the edited drawing.
            return probe.now() > drawn + 300;
        });
        probe.stop();
        if (!desk.headless.alerts.shown.empty()) {
            state.SkipWithError(desk.headless.alerts.shown.back().informative.c_str());
            return;
        }
        shoot(desk.controller.drawingView(), "vcarve-canvas-after");
        openGap = std::max(openGap, probe.longestWithin(started, *dialogWatch.painted));
        generateGap = std::max(generateGap, probe.longestWithin(pressed, probe.now()));
        dialogPaint = std::max(dialogPaint, dialogWatch.paintDelay());
        sheetPaint = std::max(sheetPaint, sheetWatch.paintDelay());
        openMs = *dialogWatch.painted - started;
        generateS = (previewed - pressed) / 1000;
    }
    state.counters["open_gap_ms"] = openGap;
    state.counters["generate_gap_ms"] = generateGap;
    state.counters["dialog_paint_ms"] = dialogPaint;
    state.counters["sheet_paint_ms"] = sheetPaint;
    state.counters["open_ms"] = openMs;
    state.counters["generate_s"] = generateS;
}
BENCHMARK(BM_VCarveDialogOnLargeContour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TabsSwitchedOnLargeContour(benchmark::State& state) {
    Desk desk;
    if (const std::string reason = unmade(desk); !reason.empty()) {
        state.SkipWithError(reason.c_str());
        return;
    }
    double tabsGap = 0, sheetPaint = 0, tabsMs = 0, drawnMs = 0;
    for (auto _ : state) {
        desk.controller.selectOperation(desk.session().project()->operations().at(0).node());
        Desk::settle();
        qv::bench::GapProbe probe;
        WindowWatch sheetWatch(probe, [](QWidget* window) { return qobject_cast<qv::CAMSheet*>(window) != nullptr; });
        double started = 0, done = -1, drawn = -1;
        bool shot = false;
        QTimer::singleShot(0, [&] {
            started = probe.now();
            desk.action("toggleTabs")->trigger();
        });
        act([&] {
            if (!shot && sheetWatch.painted) shot = shootSheet(desk, "tabs-sheet-during-check");
            if (!tabsOn(desk.session().project()->operations().at(0))) return !desk.headless.alerts.shown.empty();
            if (done < 0) done = probe.now();
            if (!desk.canvasCurrent()) return false;
            if (drawn < 0) drawn = probe.now();
            return probe.now() > drawn + 100;
        });
        probe.stop();
        if (!desk.headless.alerts.shown.empty()) {
            state.SkipWithError(desk.headless.alerts.shown.back().informative.c_str());
            return;
        }
        shoot(desk.controller.drawingView(), "tabs-canvas-after");
        tabsGap = std::max(tabsGap, probe.longestWithin(started, probe.now()));
        sheetPaint = std::max(sheetPaint, sheetWatch.paintDelay());
        tabsMs = done - started;
        drawnMs = drawn - started;
        // Off again for the next round, outside the measured stretch.
        state.PauseTiming();
        desk.action("toggleTabs")->trigger();
        Desk::settle();
        state.ResumeTiming();
    }
    state.counters["tabs_gap_ms"] = tabsGap;
    state.counters["tabs_sheet_paint_ms"] = sheetPaint;
    state.counters["tabs_ms"] = tabsMs;
    state.counters["tabs_drawn_ms"] = drawnMs;
}
BENCHMARK(BM_TabsSwitchedOnLargeContour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
