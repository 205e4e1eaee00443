// Speed of a full canvas repaint into a 1440 × 900 image: 10,000 closed 50-point shapes, with and without a
// 500,000-move toolpath over them. Goal: under 200 ms for both together. And the repaint after a pointer
// move that changed only the drafting overlay, the layers under it kept: goal under 16 ms. And the frames
// per second of a middle-button pan and of wheel zooming over the 10,000 shapes at 1600 × 1000, driven by
// the view's own events: goal 30 or more (the "fps" counter); the same pan repainting fully for comparison.
// The overlay repaint again with closed contours shaded (the shading is one of the kept layers): under 16 ms.
// And a pointer move in the trim tool over a line crossed by 2,000 others, hit test, trim plan and the red
// preview painted: under 16 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DocumentSession.h"
#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "canvas/gui/DrawingView.h"
#include "canvas/gui/SketchEditPainter.h"
#include "constraints/ConstraintEdits.h"
#include "document/Project.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ReliefCache.h"

namespace {

// 10,000 closed polylines of 50 points each (the last repeats the first), on a 100 × 100 grid of 10 mm cells.
std::string manyShapes() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
                      "<layer name=\"L\" color=\"60,180,230\"><objects>";
    for (int id = 0; id < 10000; ++id) {
        const double cx = (id % 100) * 10 + 5, cy = (id / 100) * 10 + 5;
        xml += "<pline id=\"" + std::to_string(id + 1) + "\" Closed=\"true\"><mat m=\"Identity\"/><pts>";
        for (int k = 0; k < 50; ++k) {
            const double a = 2 * M_PI * (k % 49) / 49;
            xml += "<p>" + std::to_string(cx + 4 * std::cos(a)) + "," + std::to_string(cy + 4 * std::sin(a)) + ",0</p>";
        }
        xml += "</pts></pline>";
    }
    return xml + "</objects></layer></layers></CADFile>\n";
}

struct Scene {
    qv::HeadlessPlatform platform;
    qv::DocumentSession session{platform.services()};
    qv::ReliefCache reliefs;
    std::unique_ptr<qv::DrawingView> view;
    std::unique_ptr<qv::DraftingCommands> drafting;
    std::unique_ptr<qv::SketchEditCommands> edits;
    QImage image;

    explicit Scene(bool toolpath, QSize size = QSize(1440, 900),
                   std::unique_ptr<qv::Project> project = std::make_unique<qv::Project>(manyShapes()))
        : image(size, QImage::Format_ARGB32_Premultiplied) {
        session.setProject(std::move(project));
        view = std::make_unique<qv::DrawingView>(session, reliefs);
        // The sketch edit tools draw as in the main window: shading under the objects, the trim preview over
        // the drafting overlay.
        drafting = std::make_unique<qv::DraftingCommands>(session, view->state(), reliefs);
        edits = std::make_unique<qv::SketchEditCommands>(session, view->state(), *drafting);
        view->resize(size);
        if (toolpath) {
            // A zigzag of 500,000 moves over the drawing, every tenth one a rapid.
            auto& moves = view->state().toolpath;
            moves.resize(500000);
            for (size_t k = 0; k < moves.size(); ++k) {
                moves[k].p = qv::V((k % 1000) * 1.0, (k / 1000) * 2.0 + (k % 2), -1);
                moves[k].rapid = k % 10 == 0;
            }
        }
        view->fit();
        paint();  // samples the outlines once for the revision
    }
    void shade() {
        view->hooks.drawProfileShading = [this](QPainter& painter) { qv::paintShading(painter, *view, *edits); };
        view->invalidateLayers();
        paint();
    }
    void showTrimPreview() {
        view->hooks.drawTrimPreview = [this](QPainter& painter) { qv::paintTrimPreview(painter, *view, *edits); };
    }
    // A full repaint: the kept layers are dropped first.
    void repaint() {
        view->invalidateLayers();
        paint();
    }
    void paint() {
        QPainter painter(&image);
        view->paint(painter);
    }
};

void BM_RepaintShapes(benchmark::State& state) {
    Scene scene(false);
    for (auto _ : state) scene.repaint();
}
BENCHMARK(BM_RepaintShapes)->Unit(benchmark::kMillisecond);

void BM_RepaintShapesAndToolpath(benchmark::State& state) {
    Scene scene(true);
    for (auto _ : state) scene.repaint();
}
BENCHMARK(BM_RepaintShapesAndToolpath)->Unit(benchmark::kMillisecond);

// The rectangle tool with its first corner down, the pointer moving: only the snap cross and the ghost move.
void overlayOnly(benchmark::State& state, bool shaded) {
    Scene scene(true);
    if (shaded) scene.shade();
    scene.view->state().draft.begin(qv::DraftMode::rectangle);
    if (scene.view->state().draft.click(qv::V(100, 100, 0))) return;
    int step = 0;
    for (auto _ : state) {
        const qv::V cursor(200 + step % 400, 150 + step % 300, 0);
        scene.view->state().draft.updateCursor(cursor);
        scene.view->state().snapResult = qv::SnapResult{cursor, qv::SnapKind::grid, "siatka", std::nullopt};
        ++step;
        scene.paint();
    }
}

void BM_RepaintOverlayOnly(benchmark::State& state) { overlayOnly(state, false); }
BENCHMARK(BM_RepaintOverlayOnly)->Unit(benchmark::kMillisecond);

void BM_RepaintOverlayOnlyShaded(benchmark::State& state) { overlayOnly(state, true); }
BENCHMARK(BM_RepaintOverlayOnlyShaded)->Unit(benchmark::kMillisecond);

// A horizontal line crossed by 2,000 vertical lines 1 mm apart (the sketch benchmark's drawing), seen at
// 20 points a millimetre, the trim tool on. Each frame the pointer moves along the horizontal line to the
// middle of another gap, so the horizontal line is the one under it: the hit test, its trim plan among all
// 2,000 crossings and the dashed preview, painted over the kept layers.
void BM_TrimHoverAmong2000Lines(benchmark::State& state) {
    auto project = std::make_unique<qv::Project>(qv::Project::blank());
    project->addPolyline({qv::V(-1, 0), qv::V(2001, 0)}, false);
    for (int i = 0; i < 2000; ++i) project->addPolyline({qv::V(i, -5), qv::V(i, 5)}, false);
    Scene scene(false, QSize(1440, 900), std::move(project));
    scene.shade();
    scene.showTrimPreview();
    scene.edits->startTrim();
    scene.view->state().setScale(20);
    scene.view->state().setOrigin(qv::ViewPoint{720 - 1000 * 20, 450});
    int step = 0;
    for (auto _ : state) {
        const qv::ViewPoint at = scene.view->state().screen(qv::V(990.5 + step % 20, 0));
        ++step;
        const QPointF widget = scene.view->toWidget(at);
        QMouseEvent move(QEvent::MouseMove, widget, widget, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(scene.view.get(), &move);
        scene.paint();
    }
    // The piece between two crossings of the horizontal line, 1 mm long, is what goes.
    const std::vector<qv::ViewPoint> piece = scene.edits->trimPreview();
    if (piece.size() < 2 || std::fabs(piece.front().y - piece.back().y) > 1e-6 ||
        std::fabs(std::fabs(piece.back().x - piece.front().x) - 20) > 1e-6)
        state.SkipWithError("the pointer is not over the horizontal line between two crossings");
}
BENCHMARK(BM_TrimHoverAmong2000Lines)->Unit(benchmark::kMillisecond);

void frameRate(benchmark::State& state) {
    // Frames per wall-clock second: the kept layers are painted on a pool thread.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A middle-button drag over the drawing, 4 points a frame, back and forth; with `gesture` false every frame
// is painted afresh, as before the kept layers moved with the view.
void pan(benchmark::State& state, bool gesture) {
    Scene scene(false, QSize(1600, 1000));
    QWidget& view = *scene.view;
    const QPointF start(800, 500);
    QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    int step = 0;
    for (auto _ : state) {
        const QPointF at = start + QPointF(4.0 * (step % 100 < 50 ? step % 50 : 50 - step % 50), 2.0 * (step % 50));
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        if (!gesture) scene.view->endGesture();
        scene.paint();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, start, start, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    frameRate(state);
}

void BM_PanGesture(benchmark::State& state) { pan(state, true); }
BENCHMARK(BM_PanGesture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanRepaintingFully(benchmark::State& state) { pan(state, false); }
BENCHMARK(BM_PanRepaintingFully)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mouse-wheel notches at the centre of the view, ten in and ten out, each painted as it comes.
void BM_WheelZoomGesture(benchmark::State& state) {
    Scene scene(false, QSize(1600, 1000));
    const QPointF at(800, 500);
    int step = 0;
    for (auto _ : state) {
        const int notch = step % 20 < 10 ? 120 : -120;
        ++step;
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scene.view.get(), &wheel);
        scene.paint();
    }
    scene.view->endGesture();
    frameRate(state);
}
BENCHMARK(BM_WheelZoomGesture)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 rectangles of 8 × 8 mm on a 40 × 25 grid, each with its horizontal and vertical constraints and its
// width and height dimensions shown.
std::string dimensionedShapes() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
                      "<layer name=\"L\" color=\"60,180,230\"><objects>";
    for (int id = 0; id < 1000; ++id) {
        const double x = (id % 40) * 20, y = (id / 40) * 20;
        auto p = [](double px, double py) { return "<p>" + std::to_string(px) + "," + std::to_string(py) + ",0</p>"; };
        xml += "<pline id=\"" + std::to_string(id + 1) + "\" Closed=\"true\"><mat m=\"Identity\"/><pts>" + p(x, y) +
               p(x + 8, y) + p(x + 8, y + 8) + p(x, y + 8) + "</pts>";
        for (const char* key : {"ch:0", "cv:1", "ch:2", "cv:3", "width", "height"})
            xml += std::string("<!--VorelCAM.Dimension.v1:") + key + "-->";
        xml += "</pline>";
    }
    return xml + "</objects></layer></layers></CADFile>\n";
}

// The main window's controller over a project, its canvas painted into an image of the canvas's size.
struct ShellScene {
    qv::HeadlessPlatform platform;
    qv::AppController controller{platform.services()};
    QImage image;

    explicit ShellScene(std::unique_ptr<qv::Project> project) {
        controller.makeMenu();
        controller.makeWindow();
        controller.window()->resize(1600, 1000);
        controller.session().setProject(std::move(project));
        view().resize(1440, 900);
        image = QImage(view().size(), QImage::Format_ARGB32_Premultiplied);
        view().fit();
        paint();
    }
    qv::DrawingView& view() { return *controller.drawingView(); }
    void paint() {
        QPainter painter(&image);
        view().paint(painter);
    }
    void move(QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent event(QEvent::MouseMove, at, at, Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view(), &event);
    }
};

// A pending dimension following the pointer over 1,000 dimensioned, constrained shapes: the layers with
// every dimension and glyph are kept, the overlay is painted. Goal: under 16 ms.
void BM_DimensionOverlayRepaint(benchmark::State& state) {
    ShellScene scene(std::make_unique<qv::Project>(dimensionedShapes()));
    qv::CanvasState& canvas = scene.view().state();
    canvas.draft.begin(qv::DraftMode::dimension);
    canvas.dimPending = qv::DimensionPending{"500", "width", 0, 5, false};
    int step = 0;
    for (auto _ : state) {
        const qv::ViewPoint cursor = canvas.screen(qv::V(380 + step % 7, 230 + step % 11));
        ++step;
        scene.view().calls.updatePendingDimension(cursor);
        scene.paint();
    }
}
BENCHMARK(BM_DimensionOverlayRepaint)->Unit(benchmark::kMillisecond);

// A pointer move in the dimension tool (hover pick, pending dimension, snapping) and its repaint over the
// same drawing. Goal: under 16 ms.
void BM_DimensionToolPointerMove(benchmark::State& state) {
    ShellScene scene(std::make_unique<qv::Project>(dimensionedShapes()));
    qv::CanvasState& canvas = scene.view().state();
    canvas.draft.begin(qv::DraftMode::dimension);
    canvas.dimPending = qv::DimensionPending{"500", "width", 0, 5, false};
    int step = 0;
    for (auto _ : state) {
        const qv::ViewPoint cursor = canvas.screen(qv::V(380 + step % 13, 230 + step % 17));
        ++step;
        scene.move(scene.view().toWidget(cursor));
        scene.paint();
    }
}
BENCHMARK(BM_DimensionToolPointerMove)->Unit(benchmark::kMillisecond);

// One move of a vertex drag on the 200-vertex staircase whose segments are all keyed horizontal or
// vertical: the constrained preview and the repaint. Goal: under 16 ms.
void BM_StaircaseDragMove(benchmark::State& state) {
    auto project = std::make_unique<qv::Project>(qv::Project::blank());
    std::vector<qv::V> points;
    for (int i = 0; i < 100; ++i) {
        points.emplace_back(10.0 * i, 10.0 * i);
        points.emplace_back(10.0 * (i + 1), 10.0 * i);
    }
    const std::string id = project->addPolyline(points, true);
    std::vector<std::string> keys;
    for (int s = 0; s < 199; ++s) keys.push_back((s % 2 == 0 ? "ch:" : "cv:") + std::to_string(s));
    qv::addConstraintMarkers(*project, id, keys);
    ShellScene scene(std::move(project));
    qv::CanvasState& canvas = scene.view().state();
    canvas.selected = {id};
    canvas.gridSnap = false;
    canvas.pointSnap = false;
    const QPointF handle = scene.view().toWidget(canvas.screen(qv::V(500, 490)));  // vertex 99
    QMouseEvent press(QEvent::MouseButtonPress, handle, handle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&scene.view(), &press);
    if (!canvas.dragHandle) {
        state.SkipWithError("no handle grabbed");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        scene.move(handle + QPointF(6 + step % 2 * 3, -4), Qt::LeftButton);
        ++step;
        scene.paint();
    }
}
BENCHMARK(BM_StaircaseDragMove)->Unit(benchmark::kMillisecond);

}  // namespace

// Offscreen unless QUORVANE_GUI_PLATFORM names another platform ("xcb" under xvfb-run).
int main(int argc, char** argv) {
    const char* platform = std::getenv("QUORVANE_GUI_PLATFORM");
    ::setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
