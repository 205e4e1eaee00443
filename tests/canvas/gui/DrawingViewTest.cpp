// The canvas as pixels: background, grid, objects, selection, toolpath and the drafting box, painted
// offscreen and probed; and the main window with a sample drawing written out for a look.
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/DocumentSession.h"
#include "cam/AdvancedCAM.h"
#include "canvas/gui/DrawingView.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ReliefCache.h"

namespace qv::test {

namespace {

const QRgb kBackground = qRgb(40, 42, 47);

// One layer of the given colour and visibility holding the objects.
std::string drawing(const std::string& objects, const std::string& colour = "255,0,0", bool visible = true) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\" units=\"Millimeters\">"
           "<layers><layer name=\"L\" color=\"" + colour + "\"" + (visible ? "" : " visible=\"false\"") +
           "><objects>" + objects + "</objects></layer></layers></CADFile>\n";
}

std::string rect(const std::string& id, double x0, double y0, double x1, double y1) {
    auto p = [](double x, double y) { return "<p>" + std::to_string(x) + "," + std::to_string(y) + ",0</p>"; };
    return "<pline id=\"" + id + "\" Closed=\"true\"><mat m=\"Identity\"/><pts>" + p(x0, y0) + p(x1, y0) + p(x1, y1) +
           p(x0, y1) + "</pts></pline>";
}

// A canvas on a session of its own, with the default camera (scale 2, origin (60, 60)).
struct DrawingViewCanvas {
    HeadlessPlatform platform;
    DocumentSession session{platform.services()};
    ReliefCache reliefs;
    DrawingView view{session, reliefs};
    explicit DrawingViewCanvas(const std::string& xml, int width = 400, int height = 300) {
        session.setProject(std::make_unique<Project>(xml));
        view.resize(width, height);
    }
    CanvasState& state() { return view.state(); }
    QImage image() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The widget pixel at a view point (y up).
QRgb at(const QImage& image, int x, int viewY) { return image.pixel(x, image.height() - 1 - viewY); }

Move move(V p, bool rapid) {
    Move m;
    m.p = p;
    m.rapid = rapid;
    return m;
}

bool isDark(QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 32; }

// A closed rectangle (50, 50) … (90, 70) of 60,000 points (id 1): at the default camera, view x 160 … 240,
// y 160 … 200. Its outlines are many enough that its next revisions are prepared on the canvas's worker.
std::string rectangleOf60000Points() {
    std::string points;
    const int side = 15000;
    const auto add = [&](double x, double y) { points += "<p>" + std::to_string(x) + "," + std::to_string(y) + ",0</p>"; };
    for (int i = 0; i < side; ++i) add(50 + 40.0 * i / side, 50);
    for (int i = 0; i < side; ++i) add(90, 50 + 20.0 * i / side);
    for (int i = 0; i < side; ++i) add(90 - 40.0 * i / side, 70);
    for (int i = 0; i < side; ++i) add(50, 70 - 20.0 * i / side);
    return "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts>" + points + "</pts></pline>";
}

}  // namespace

class DrawingViewTest : public QObject {
    Q_OBJECT

private slots:
    void backgroundAndGridWhateverThePalette() {
        DrawingViewCanvas canvas(drawing(""));
        QPalette loud;
        loud.setColor(QPalette::Window, Qt::magenta);
        loud.setColor(QPalette::Base, Qt::magenta);
        canvas.view.setPalette(loud);
        const QImage image = canvas.image();
        // Between grid lines (every 20 points from the origin at 60): the canvas background.
        QCOMPARE(at(image, 70, 71), kBackground);
        QCOMPARE(at(image, 390, 290), kBackground);
        // Along a row between horizontal lines, the vertical lines stand 20 points apart.
        std::vector<int> lines;
        for (int x = 0; x < image.width(); ++x)
            if (at(image, x, 71) != kBackground && x > 62) lines.push_back(x);  // right of the Y axis
        QVERIFY2(lines.size() >= 14, qPrintable(QString::number(lines.size())));
        for (size_t k = 1; k < lines.size(); ++k) QCOMPARE(lines[k] - lines[k - 1], 20);
        QVERIFY(qGray(at(image, lines.front(), 71)) > qGray(kBackground) + 8);  // a user can see it

        // Seen from the front the plane is edge-on: no grid and no axes.
        canvas.state().camera.pitch = -std::numbers::pi / 2;
        const QImage front = canvas.image();
        for (int x = 0; x < front.width(); ++x) QCOMPARE(at(front, x, 71), kBackground);
    }

    void shapesInTheirColourSelectionOrangeWithMarkers() {
        // A red square from (50, 50) to (90, 70): view x 160 … 240, y 160 … 200.
        for (const bool layerVisible : {true, false}) {
            DrawingViewCanvas canvas(drawing(rect("1", 50, 50, 90, 70), "255,0,0", layerVisible));
            const QImage plain = canvas.image();
            // A hidden layer's unselected shape is not drawn; a visible one is red where its edge runs.
            auto reddest = [](const QImage& image, int x, int viewY) {
                QRgb best = at(image, x, viewY);
                for (int dy = -1; dy <= 1; ++dy)
                    if (qRed(at(image, x, viewY + dy)) > qRed(best)) best = at(image, x, viewY + dy);
                return best;
            };
            const QRgb edge = reddest(plain, 205, 160);
            if (layerVisible) {
                QVERIFY(qRed(edge) > 120 && qRed(edge) > 3 * qGreen(edge));
            } else {
                QVERIFY(qRed(edge) < 70);
            }
            QCOMPARE(at(plain, 205, 180), kBackground);  // inside the square, between grid lines

            canvas.state().selected.insert("1");
            const QImage selected = canvas.image();
            // Selected: orange, with a filled 6 × 6 marker on every vertex, hidden layer or not.
            const QRgb orange = qRgb(255, 149, 0);
            QCOMPARE(reddest(selected, 205, 160), orange);
            for (int x = 157; x <= 162; ++x)
                for (int y = 157; y <= 162; ++y) QCOMPARE(at(selected, x, y), orange);
            for (const auto& [x, y] : {std::pair{155, 155}, std::pair{164, 164}, std::pair{155, 164}, std::pair{164, 155}})
                QVERIFY(at(selected, x, y) != orange);
            for (const auto& [x, y] : {std::pair{240, 160}, std::pair{240, 200}, std::pair{160, 200}})
                QCOMPARE(at(selected, x, y), orange);
        }
    }

    void theDeepestNestingAllowedPaintsWithHandles() {
        // The square and an operation's Tag each reach the deepest level a document may have; the handles
        // of a selected contour look for saved tabs through the whole machining tree.
        std::string square = rect("1", 50, 50, 90, 70);
        square.insert(square.find("<pts>"), nestedElements(maxXmlDepth - 5));
        std::string xml = drawing(square);
        xml.insert(xml.find("</CADFile>"), "<parts><part><machineops><profile><Tag>" + nestedElements(maxXmlDepth - 6) +
                                               "</Tag><primitive><prim>1</prim></primitive></profile></machineops>"
                                               "</part></parts>");
        DrawingViewCanvas canvas(xml);
        canvas.state().selected.insert("1");
        const QImage selected = canvas.image();
        QCOMPARE(at(selected, 160, 160), qRgb(255, 149, 0));
    }

    void outlinesFarFromZeroAreDrawnWhereTheyLieAtTheDeepestZoom() {
        // A red frame from (123456.789, 98765.432) to (123466.79, 98770.435), its far corner shown at view
        // (200, 150) at 10,000 points per mm.
        const double x0 = 123456.789, y0 = 98765.432, x1 = x0 + 10.001, y1 = y0 + 5.003;
        DrawingViewCanvas canvas(drawing(rect("1", x0, y0, x1, y1)));
        canvas.image();  // the first paint frames the drawing
        ViewportCamera& camera = canvas.state().camera;
        camera.scale = 10000;
        camera.center = V(x1, y1);
        camera.origin = ViewPoint{200, 150};
        const QImage image = canvas.image();
        // The right edge runs down from the corner, the top edge leaves it to the left.
        auto reddestColumn = [&](int viewY) {
            int best = 0;
            for (int x = 0; x < image.width(); ++x)
                if (qRed(at(image, x, viewY)) > qRed(at(image, best, viewY))) best = x;
            return best;
        };
        // Rows clear of the navigation bar's white labels along the bottom.
        auto reddestRow = [&](int x) {
            int best = 60;
            for (int y = 60; y < image.height() - 40; ++y)
                if (qRed(at(image, x, y)) > qRed(at(image, x, best))) best = y;
            return best;
        };
        QVERIFY(qRed(at(image, reddestColumn(100), 100)) > 120);
        QVERIFY2(std::abs(reddestColumn(100) - 200) <= 1, qPrintable(QString::number(reddestColumn(100))));
        QVERIFY2(std::abs(reddestColumn(50) - 200) <= 1, qPrintable(QString::number(reddestColumn(50))));
        QVERIFY2(std::abs(reddestRow(100) - 150) <= 1, qPrintable(QString::number(reddestRow(100))));
    }

    void textObjectsDrawnAsOutlinesInTheirColourAndSelection() {
        // A 40 mm "H" centred on (60, 60): view x about 150 … 210, y 140 … 220; and a text no font can
        // outline at (110, 20), drawn as its box (view x 280 … 292, y 94 … 120).
        DrawingViewCanvas canvas(drawing("<text Height=\"40\" Font=\"Helvetica\" align=\"center,center\" p1=\"60,60,0\" id=\"1\">H"
                              "<mat m=\"Identity\"/></text>"
                              "<text Height=\"10\" Font=\"Helvetica\" p1=\"110,20,0\" id=\"2\">\xF4\x8F\xBF\xBD</text>",
                              "0,255,0"));
        auto count = [](const QImage& image, QRect viewArea, const std::function<bool(QRgb)>& wanted) {
            int n = 0;
            for (int x = viewArea.left(); x <= viewArea.right(); ++x)
                for (int y = viewArea.top(); y <= viewArea.bottom(); ++y) n += wanted(at(image, x, y)) ? 1 : 0;
            return n;
        };
        auto green = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90; };
        auto orange = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 110 && qGreen(c) < 180 && qBlue(c) < 60; };
        const QRect letter(130, 130, 110, 100), box(275, 85, 25, 40);
        const QImage plain = canvas.image();
        QVERIFY(count(plain, letter, green) > 200);  // the H's twelve edges, 80 points tall
        QCOMPARE(count(plain, letter, orange), 0);
        QVERIFY(count(plain, box, green) > 20);  // the box of the text without outlines
        QCOMPARE(at(plain, 190, 205), kBackground);  // inside the H's upper gap, off the grid

        canvas.state().selected.insert("1");
        const QImage selected = canvas.image();
        QVERIFY(count(selected, letter, orange) > 200);
        QCOMPARE(count(selected, letter, green), 0);
        QVERIFY(count(selected, box, green) > 20);
        QVERIFY(selected.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas-text.png")));
    }

    void toolpathFeedsGreenRapidsDashedYellow() {
        DrawingViewCanvas canvas(drawing(""));
        // A rapid along y = 45 (view y 150) from x = 5 to 55 (view 70 … 170), then a feed up x = 55 (view 170).
        canvas.state().toolpath = {move(V(5, 45, 0), true), move(V(55, 45, 0), true), move(V(55, 75, 0), false)};
        const QImage image = canvas.image();
        int yellow = 0, gaps = 0;
        for (int x = 75; x <= 165; ++x) {
            const QRgb c = at(image, x, 150);
            if (qRed(c) > 90 && qGreen(c) > 80 && qBlue(c) < qRed(c) - 30) ++yellow;
            if (c == kBackground) ++gaps;
        }
        QVERIFY2(yellow > 15 && gaps > 15, qPrintable(QStringLiteral("%1 %2").arg(yellow).arg(gaps)));
        const QRgb feed = std::max(at(image, 169, 170), at(image, 170, 170), [](QRgb a, QRgb b) { return qGreen(a) < qGreen(b); });
        QVERIFY(qGreen(feed) > 110 && qGreen(feed) > qRed(feed) + 50);

        // Hidden toolpath, or one move only: nothing.
        canvas.state().setShowToolpath(false, Settings::shared());
        QCOMPARE(at(canvas.image(), 170, 170), kBackground);
        canvas.state().setShowToolpath(true, Settings::shared());
        canvas.state().toolpath.resize(1);
        QCOMPARE(at(canvas.image(), 170, 170), kBackground);
    }

    void draftingBoxGrowsWithItsLines() {
        // Rows of the dark box in one column, counted from the top of the view.
        auto boxRows = [](const QImage& image, int x) {
            int rows = 0;
            for (int y = 0; y < image.height() / 2; ++y) rows += isDark(image.pixel(x, y)) ? 1 : 0;
            return rows;
        };
        DrawingViewCanvas canvas(drawing(""), 800, 400);
        QCOMPARE(boxRows(canvas.image(), 700), 0);  // select tool without a snap: no box
        canvas.state().snapResult = SnapResult{V(10, 20, 0), SnapKind::grid, "siatka", std::nullopt};
        QImage image = canvas.image();
        QCOMPARE(boxRows(image, 700), 31);
        QVERIFY(isDark(image.pixel(700, 10)) && !isDark(image.pixel(700, 9)));

        canvas.state().draft.begin(DraftMode::rectangle);
        QVERIFY(!canvas.state().draft.click(V(10, 10, 0)));
        canvas.state().draft.updateCursor(V(40, 30, 0));
        image = canvas.image();
        QCOMPARE(boxRows(image, 700), 69);
        // The ghost rectangle in cyan: its right edge at x = 40 (view 140) between y 10 and 30.
        const QRgb ghost = at(image, 140, 110);
        QVERIFY(qBlue(ghost) > 150 && qRed(ghost) < qBlue(ghost) - 60);

        // A narrow view keeps the box 100 points wide.
        canvas.view.resize(150, 400);
        image = canvas.image();
        QVERIFY(isDark(image.pixel(105, 12)));
        QVERIFY(!isDark(image.pixel(115, 12)));
    }

    void inchDrawingSnapLineSaysJedn() {
        // The one-line box with the snapped point: "X 10  Y 20 <unit>  siatka". On a drawing in inches the
        // unit word is "jedn." where a millimetre drawing shows "mm".
        auto textEnd = [](const QImage& image) {
            int last = -1;
            for (int y = 10; y < 41; ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    if (qBlue(c) > 120 && qGreen(c) > 100 && qRed(c) < qBlue(c) - 60) last = std::max(last, x);
                }
            return last;
        };
        std::string inches = drawing("");
        inches.replace(inches.find("Millimeters"), 11, "Inches");
        const SnapResult snap{V(10, 20, 0), SnapKind::grid, "siatka", std::nullopt};
        DrawingViewCanvas mm(drawing(""), 800, 400), inch(inches, 800, 400);
        mm.state().snapResult = snap;
        inch.state().snapResult = snap;
        const int mmEnd = textEnd(mm.image()), inchEnd = textEnd(inch.image());
        QVERIFY(mmEnd > 100);
        // "siatka" ends the line in both: it moves right by the difference of the two words' advances.
        QFont font = mm.view.font();
        font.setPointSizeF(12 * 72.0 / mm.view.logicalDpiY());
        const QFontMetricsF metrics(font);
        const double shift = metrics.horizontalAdvance(QStringLiteral("jedn.")) - metrics.horizontalAdvance(QStringLiteral("mm"));
        QVERIFY(std::fabs(shift) >= 3);
        QVERIFY2(std::fabs(inchEnd - mmEnd - shift) <= 1.5, qPrintable(QStringLiteral("%1 %2 %3").arg(mmEnd).arg(inchEnd).arg(shift)));
    }

    void keptLayersMatchAFreshPaint() {
        // Each change, then a repaint that may reuse the kept layers: the pixels are those of a repaint that
        // draws everything afresh, and differ from the picture before the change.
        DrawingViewCanvas canvas(drawing(rect("1", 10, 10, 60, 40) + rect("2", 80, 20, 120, 70)), 400, 300);
        canvas.state().toolpath = {move(V(0, 0, -1), true), move(V(30, 30, -1), false), move(V(90, 10, -1), false)};
        const std::vector<std::pair<const char*, std::function<void(CanvasState&)>>> changes = {
            {"overlay", [](CanvasState& s) {
                 s.draft.begin(DraftMode::rectangle);
                 QVERIFY(!s.draft.click(V(20, 20, 0)));
                 s.draft.updateCursor(V(50, 35, 0));
                 s.snapResult = SnapResult{V(50, 35, 0), SnapKind::grid, "siatka", std::nullopt};
             }},
            {"camera", [](CanvasState& s) {
                 s.camera.scale = 3;
                 s.camera.origin = ViewPoint{40, 50};
             }},
            {"selection", [](CanvasState& s) { s.selected.insert("2"); }},
            {"toolpath in place", [](CanvasState& s) { s.toolpath[2].p = V(100, 60, -1); }},
        };
        QImage before = canvas.image();
        for (const auto& [name, change] : changes) {
            change(canvas.state());
            const QImage kept = canvas.image();
            canvas.view.invalidateLayers();
            const QImage fresh = canvas.image();
            QVERIFY2(kept == fresh, name);
            QVERIFY2(kept != before, name);
            before = fresh;
        }
        // A vertex drag paints every layer afresh at each move, without keeping them: a drag of no object's
        // vertex gives the same pixels.
        canvas.state().dragHandle = VertexHandle{};
        canvas.state().dragHandle->shapeID = "none";
        const QImage direct = canvas.image();
        canvas.state().dragHandle.reset();
        QCOMPARE(direct, before);
    }

    // A wheel zoom and a middle-button pan move the kept layers with the view while they last; each ends
    // with a full repaint: the pixels of a canvas that paints the same view afresh.
    void gesturesMoveTheKeptLayersAndEndWithAFullRepaint() {
        const std::string xml = drawing(rect("1", 10, 10, 60, 40) + rect("2", 80, 20, 120, 70));
        DrawingViewCanvas canvas(xml, 400, 300);
        canvas.image();
        auto fresh = [&] {
            DrawingViewCanvas other(xml, 400, 300);
            other.state().camera = canvas.state().camera;
            return other.image();
        };
        // Whether the left edge of rectangle 1 is drawn where the camera now puts it (within a pixel).
        auto edgeInPlace = [&](const QImage& image) {
            const ViewPoint edge = canvas.state().screen(V(10, 25, 0));
            const int row = image.height() - 1 - int(std::lround(edge.y));
            for (int x = int(std::lround(edge.x)) - 1; x <= int(std::lround(edge.x)) + 1; ++x)
                if (qRed(image.pixel(x, row)) > qGreen(image.pixel(x, row)) + 60) return true;
            return false;
        };

        const QPointF middle(200, 150);
        for (int notch = 0; notch < 5; ++notch) {
            QWheelEvent wheel(middle, canvas.view.mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&canvas.view, &wheel);
        }
        QVERIFY(canvas.view.inGesture());
        const QImage zooming = canvas.image();
        const QImage zoomed = fresh();
        QVERIFY(zooming != zoomed);  // the kept layers, scaled
        QVERIFY(edgeInPlace(zooming));
        QVERIFY(edgeInPlace(zoomed));
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.view.inGesture(), 5 * DrawingView::gesturePause + 1000);
        QCOMPARE(canvas.image(), zoomed);

        const QPointF start(150, 150), end(190, 120);
        QMouseEvent press(QEvent::MouseButtonPress, start, canvas.view.mapToGlobal(start), Qt::MiddleButton,
                          Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas.view, &press);
        QMouseEvent move(QEvent::MouseMove, end, canvas.view.mapToGlobal(end), Qt::NoButton, Qt::MiddleButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&canvas.view, &move);
        QVERIFY(canvas.view.inGesture());
        QVERIFY(edgeInPlace(canvas.image()));
        QMouseEvent release(QEvent::MouseButtonRelease, end, canvas.view.mapToGlobal(end), Qt::MiddleButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas.view, &release);
        QVERIFY(!canvas.view.inGesture());
        QCOMPARE(canvas.image(), fresh());
    }

    // A large drawing's next revision is prepared on the canvas's worker: the paint right after an edit shows
    // the picture before it (the window's thread samples nothing), and once the worker's result has come
    // back through the window's queue the new revision is drawn.
    void largeDrawingsNextRevisionIsPreparedOnAWorker() {
        // A red rectangle of 60,000 points.
        DrawingViewCanvas canvas(drawing(rectangleOf60000Points()));
        const auto red = [](const QImage& image, int x, int viewY) {
            int best = 0;
            for (int dy = -1; dy <= 1; ++dy) best = std::max(best, qRed(at(image, x, viewY + dy)));
            return best;
        };
        // Drawn at a point: a channel well above the background's and the grid's.
        const auto lit = [](const QImage& image, int x, int viewY) {
            int best = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const QRgb c = at(image, x, viewY + dy);
                best = std::max({best, qRed(c), qGreen(c), qBlue(c)});
            }
            return best;
        };
        // Counts the paints of the layers under the overlay (the hook is one of their steps).
        int layerPaints = 0;
        canvas.view.hooks.drawLinkGlyphs = [&](QPainter&) { ++layerPaints; };
        QVERIFY(red(canvas.image(), 205, 160) > 120);
        QCOMPARE(layerPaints, 1);
        QVERIFY(canvas.state().sampledPoints() >= CanvasState::preparedFrom);
        // A square (10, 10) … (20, 20): its lower edge at view (90, 80).
        QVERIFY(canvas.session.mutate("Kwadrat", [](Project& p) { p.addRect(V(10, 10), 10, 10); }));
        const QImage before = canvas.image();
        QVERIFY(red(before, 205, 160) > 120);
        QVERIFY2(lit(before, 90, 80) < 90, qPrintable(QString::number(lit(before, 90, 80))));
        // Meanwhile the kept layers hold the very outlines a paint would draw: none is painted again.
        QCOMPARE(layerPaints, 1);
        canvas.view.waitForPreparation();
        QVERIFY(canvas.platform.mainThread.drain() > 0);
        const QImage after = canvas.image();
        QCOMPARE(layerPaints, 2);
        QVERIFY(red(after, 205, 160) > 120);
        QVERIFY2(lit(after, 90, 80) > 120, qPrintable(QString::number(lit(after, 90, 80))));
    }

    // What grows with a large drawing is painted on the canvas's worker for the view it was asked for: the
    // objects of the next revision come with their outlines, and a large toolpath's lines are thinned and
    // painted there while the kept layers stand for the toolpath before. Each picture shows what a paint in
    // place shows.
    void largeDrawingsObjectsAndToolpathArePaintedOnTheWorker() {
        // The rectangle of 60,000 points, selected, so its outline is thick and marked.
        DrawingViewCanvas canvas(drawing(rectangleOf60000Points()));
        canvas.state().selected = {"1"};
        canvas.image();
        QVERIFY(canvas.state().sampledPoints() >= CanvasState::preparedFrom);
        QVERIFY(canvas.session.mutate("Kwadrat", [](Project& p) { p.addRect(V(10, 10), 10, 10); }));
        canvas.image();
        canvas.view.waitForPreparation();
        QVERIFY(canvas.platform.mainThread.drain() > 0);
        const QImage objects = canvas.image();
        QVERIFY(canvas.view.objectsFromWorker());

        // A zigzag of 120,000 moves over the drawing: the first paint keeps the layers without it.
        std::vector<Move> zigzag;
        for (int k = 0; k < 120000; ++k) zigzag.push_back(move(V(20 + 60.0 * k / 120000, 40 + (k % 2) * 20, -1), k % 500 == 0));
        canvas.state().toolpath = zigzag;
        QCOMPARE(canvas.image(), objects);
        canvas.view.waitForPreparation();
        QVERIFY(canvas.platform.mainThread.drain() > 0);
        const QImage withToolpath = canvas.image();
        QVERIFY(canvas.view.toolpathFromWorker());
        QVERIFY(withToolpath != objects);

        // The same revision, selection and view painted in place on another canvas.
        DrawingViewCanvas here(canvas.session.project()->data());
        here.image();
        here.state().camera = canvas.state().camera;
        here.state().selected = {"1"};
        const QImage objectsHere = here.image();
        QVERIFY(!here.view.objectsFromWorker());
        here.state().toolpath = zigzag;
        here.view.invalidateLayers();
        const QImage toolpathHere = here.image();
        QVERIFY(!here.view.toolpathFromWorker());
        // Layers composed apart differ from layers painted in one go only by the rounding of their blending.
        const auto closeTo = [](const QImage& a, const QImage& b) {
            int worst = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                      std::abs(qBlue(p) - qBlue(q))});
                }
            return worst;
        };
        QVERIFY2(closeTo(objects, objectsHere) <= 2, qPrintable(QString::number(closeTo(objects, objectsHere))));
        QVERIFY2(closeTo(withToolpath, toolpathHere) <= 2, qPrintable(QString::number(closeTo(withToolpath, toolpathHere))));
    }

    void sessionChangesReachTheCanvas() {
        DrawingViewCanvas canvas(drawing(rect("1", 0, 0, 10, 10)));
        // A new document is framed at the next paint.
        canvas.session.newProject();
        canvas.image();
        QCOMPARE(canvas.state().camera.scale, 5.0);
        QCOMPARE(canvas.state().camera.origin, (ViewPoint{60, 60}));
        // An edit drops the toolpath and the half-done figure; undo keeps the camera.
        canvas.state().camera.scale = 3;
        canvas.state().toolpath = {move(V(0, 0, 0), true), move(V(5, 5, 0), false)};
        canvas.state().draft.begin(DraftMode::polyline);
        QVERIFY(canvas.session.mutate("Edycja", [](Project&) {}));
        QVERIFY(canvas.state().toolpath.empty());
        QCOMPARE(canvas.state().draft.mode, DraftMode::select);
        canvas.session.undo();
        canvas.image();
        QCOMPARE(canvas.state().camera.scale, 3.0);
    }

    void mainWindowScreenshot() {
        TempFolder folder;
        const std::string sample =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
            "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
            "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p>"
            "<p>0,80,0</p></pts></pline>"
            "<circle id=\"2\" c=\"30,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
            "<circle id=\"3\" c=\"90,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
            "<pline id=\"4\"><mat m=\"Identity\"/><pts><p>20,95,0</p><p>60,110,0</p><p>100,95,0</p></pts></pline>"
            "</objects></layer></layers><parts><part Name=\"Część\"><machineops>"
            "<profile><Name>Profil 1</Name><primitive><prim>1</prim></primitive><ToolDiameter>6</ToolDiameter>"
            "<StockSurface>0</StockSurface><CutFeedrate>800</CutFeedrate><PlungeFeedrate>300</PlungeFeedrate><ClearancePlane>5</ClearancePlane><SpindleSpeed>18000</SpindleSpeed><ToolNumber>1</ToolNumber>"
            "<WorkPlane>XY</WorkPlane><SpindleDirection>CW</SpindleDirection><ToolProfile>EndMill</ToolProfile>"
            "<MillingDirection>Conventional</MillingDirection><CutOrdering>DepthFirst</CutOrdering><TargetDepth>-3</TargetDepth><DepthIncrement>1.5</DepthIncrement><InsideOutside>Outside</InsideOutside>"
            "</profile></machineops></part></parts></CADFile>\n";
        writeAll(folder / "Płyta.cb", sample);
        Settings::shared().remove("lastDocumentPath");
        HeadlessPlatform platform;
        AppController controller(platform.services());
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        DrawingView* view = controller.drawingView();
        QVERIFY(view && controller.canvas() == view);
        QCOMPARE(view->objectName(), QStringLiteral("cadCanvas"));
        QCOMPARE(view->accessibleName(), QStringLiteral("Rysunek CAD"));
        QVERIFY(view->hasMouseTracking());
        QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
        QVERIFY(controller.session().project());

        view->grab();  // the loaded drawing is framed at its first paint
        // The drawing fills the canvas with a 50-point margin: both corners of the plate inside the view.
        for (const V& corner : {V(0, 0, 0), V(120, 110, 0)}) {
            const ViewPoint p = view->state().screen(corner);
            QVERIFY(p.x >= 49 && p.x <= view->width() - 49 && p.y >= 49 && p.y <= view->height() - 49);
        }
        Project& project = *controller.session().project();
        view->state().toolpath = AdvancedCAM::generate(project, project.operations().at(0), plainRun()).moves;
        QVERIFY(view->state().toolpath.size() > 10);
        view->state().selected.insert("4");
        view->state().draft.begin(DraftMode::rectangle);
        QVERIFY(!view->state().draft.click(V(45, 20, 0)));
        view->state().draft.updateCursor(V(75, 60, 0));
        view->state().snapResult = SnapResult{V(75, 60, 0), SnapKind::grid, "siatka", std::nullopt};

        const QImage image = controller.window()->grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas-main-window.png")));
        const QImage canvasImage = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(canvasImage.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas.png")));
        QCOMPARE(at(canvasImage, canvasImage.width() - 5, canvasImage.height() / 2), kBackground);
    }
};

QV_GUI_TEST(DrawingViewTest)

}  // namespace qv::test

#include "DrawingViewTest.moc"
