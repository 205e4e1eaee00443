// The canvas's Qt events end to end: mouse presses, drags and releases, wheel, touchpad and pinch events,
// keys, the navigation bar, view cube and animation timer, the right-click menu and the view commands; and
// the home view with its controls written out for a look.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/DocumentSession.h"
#include "canvas/gui/DrawingView.h"
#include "document/Project.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ReliefCache.h"

namespace qv::test {

namespace {

constexpr double pi = std::numbers::pi;

// A canvas 600 × 400 on a session of its own with a square 0..20 and a far square 100..120, the default
// camera (scale 2, origin (60, 60)), and its calls recorded.
struct DrawingViewInputCanvas {
    HeadlessPlatform platform;
    DocumentSession session{platform.services()};
    ReliefCache reliefs;
    // Held by pointer so that a test can destroy the canvas while a timer or a posted call is
    // pending. After owned.reset() the reference view and what is reached through it, such as
    // state(), must not be touched; log lives in this struct and can still be read.
    std::unique_ptr<DrawingView> owned = std::make_unique<DrawingView>(session, reliefs);
    DrawingView& view = *owned;
    std::string square, far;
    std::vector<std::string> log;
    // The command names this canvas answers to; a test can add one, as the menu test does with
    // copy. std::less<> lets count take the string_view the view passes without making a string.
    std::set<std::string, std::less<>> commands = {"cancelDraft", "startRectangle", "startSelect", "selectAll",
                                                   "paste", "makeFlipFrameUI"};

    DrawingViewInputCanvas() {
        auto project = std::make_unique<Project>(Project::blank());
        square = project->addRect(V(0, 0), 20, 20);
        far = project->addRect(V(100, 100), 20, 20);
        session.setProject(std::move(project));
        view.resize(600, 400);
        view.grab();  // the first paint frames the drawing; the tests then set their own camera
        state().camera = ViewportCamera{};
        // Plays the controller: an unknown name is refused and not logged, a known one is logged.
        // Two of them also change the draft, so that a test can see the tool begin or end; without
        // the cancel in startSelect the cube test would find the rectangle tool still on.
        view.calls.command = [this](std::string_view name) {
            if (!commands.count(name)) return false;
            log.push_back(std::string(name));
            if (name == "startSelect") state().draft.cancel();
            if (name == "startRectangle") state().draft.begin(DraftMode::rectangle);
            return true;
        };
        view.calls.hasCommand = [this](std::string_view name) { return commands.count(name) > 0; };
        // The log line is "selectShape id", with " +" at the end when the selection is extended.
        // The selection itself is updated too, since the view reads it on later events: a second
        // right click on a selected shape selects nothing anew.
        view.calls.selectShape = [this](const std::string& id, bool extending) {
            log.push_back("selectShape " + id + (extending ? " +" : ""));
            if (!extending) state().selected.clear();
            state().selected.insert(id);
        };
        // Ids are written in the set's order, so a log line does not depend on the order of hits.
        // An empty set gives the bare "selectShapes", which with extending false empties the
        // selection.
        view.calls.selectShapes = [this](const std::set<std::string, std::less<>>& ids, bool extending) {
            std::string text = "selectShapes";
            for (const std::string& id : ids) text += " " + id;
            log.push_back(text + (extending ? " +" : ""));
            if (!extending) state().selected.clear();
            state().selected.insert(ids.begin(), ids.end());
        };
        view.calls.setMeasuredDistance = [this](const DraftMeasurement&, const std::string& moving,
                                                const std::optional<std::string>& fixed) {
            log.push_back("measured " + moving + " " + fixed.value_or("-"));
        };
    }
    CanvasState& state() { return view.state(); }
    // A widget point for a world point.
    QPointF widget(double x, double y) { return view.toWidget(state().screen(V(x, y))); }
    QPointF widget(ViewPoint p) { return view.toWidget(p); }
    // The button that changed and the buttons held are separate arguments: a release passes left
    // and none, a drag none and left. The event is sent directly, so its effect is complete on
    // return apart from what the view posts.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, m);
    }
    void move(QPointF at, Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseMove, at, Qt::NoButton, buttons, m);
    }
    void release(QPointF at, Qt::KeyboardModifiers m = Qt::NoModifier) {
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, m);
    }
    void wheel(QPointF at, QPoint pixel, QPoint angle, Qt::ScrollPhase phase = Qt::NoScrollPhase,
               Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWheelEvent event(at, view.mapToGlobal(at), pixel, angle, Qt::NoButton, m, phase, false);
        QApplication::sendEvent(&view, &event);
    }
    bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

// The point of a bar button in widget coordinates.
QPointF barButton(DrawingViewInputCanvas& canvas, size_t index) {
    // Index 0 is the selection tool and 1 is orbit, as the bar test relies on. The call to at
    // throws for an index past the end.
    const NavBarItem item = canvas.view.navBarItems().at(index);
    return canvas.widget(ViewPoint{item.rect.midX(), item.rect.midY()});
}

}  // namespace

// The tests read outcomes in two places: the camera and canvas state for what the view does
// itself, and the fixture's log for what it asks of the controller. A log cleared just before an
// event ties an entry to that event. Animations are mostly run to the end with stepAnimation; the
// real timer is used where its ticking matters. The last two tests do without the fixture.
class DrawingViewInputTest : public QObject {
    Q_OBJECT

private slots:
    void bandOfThreePointsIsIgnoredOfThreeAndAHalfApplied() {
        DrawingViewInputCanvas canvas;
        const QPointF start = canvas.widget(-5, -5);
        canvas.press(start);
        canvas.move(start + QPointF(3, -3));
        // The press on empty canvas has already logged an empty selectShapes, so the log is
        // cleared to look at the release alone. 3 points each way count as no band, though the
        // diagonal is about 4.2: the limit applies to each axis.
        canvas.log.clear();
        canvas.release(start + QPointF(3, -3));
        QVERIFY(canvas.log.empty());
        // Rightward over the first square: it is taken.
        canvas.press(start);
        canvas.move(start + QPointF(3.5, 0));
        const QPointF end = canvas.widget(25, 25);
        canvas.move(end);
        canvas.log.clear();
        canvas.release(end);
        QCOMPARE(canvas.log, std::vector<std::string>{"selectShapes " + canvas.square});
        QVERIFY(!canvas.state().selectionStart && !canvas.state().selectionEnd);
        // With Shift held at the release the band extends.
        canvas.press(canvas.widget(90, 90), Qt::ShiftModifier);
        canvas.move(canvas.widget(130, 130), Qt::LeftButton, Qt::ShiftModifier);
        canvas.release(canvas.widget(130, 130), Qt::ShiftModifier);
        QCOMPARE(canvas.log.back(), "selectShapes " + canvas.far + " +");
        QCOMPARE(canvas.state().selected.size(), size_t(2));
    }

    void vertexEightPointsAwayIsGrabbedAndDraggedOutlineEightAwayIsNotHit() {
        DrawingViewInputCanvas canvas;
        canvas.state().selected = {canvas.square};
        std::vector<std::pair<std::string, V>> committed;
        canvas.view.calls.commitVertex = [&](const VertexHandle& handle, const V& point) {
            committed.emplace_back(handle.shapeID, point);
        };
        const QPointF corner = canvas.widget(20, 20);
        // The corner is grabbed on a shape that is already selected. At scale 2 the 8 points to
        // its right are 4 units of the drawing.
        canvas.press(corner + QPointF(8, 0));
        QVERIFY(canvas.state().dragHandle);
        canvas.move(canvas.widget(30.2, 19.8));
        QVERIFY(canvas.state().dragPreview);
        QCOMPARE(canvas.state().dragPoint, std::optional<V>(V(30, 20)));
        canvas.release(canvas.widget(30.2, 19.8));
        QCOMPARE(committed.size(), size_t(1));
        QCOMPARE(committed[0].first, canvas.square);
        QVERIFY(committed[0].second == V(30, 20));
        // A vertex released where it was grabbed commits nothing.
        canvas.press(corner);
        canvas.release(corner);
        QCOMPARE(committed.size(), size_t(1));

        // The far square's bottom edge: 8 points below is a miss, 7.5 a hit.
        canvas.log.clear();
        const QPointF edge = canvas.widget(110, 100);
        // Widget y grows downward, so +8 is below the edge. The miss is logged as an empty
        // selectShapes from the press, which empties the selection; the hit names the far square
        // without extending.
        canvas.press(edge + QPointF(0, 8));
        canvas.release(edge + QPointF(0, 8));
        canvas.press(edge + QPointF(0, 7.5));
        canvas.release(edge + QPointF(0, 7.5));
        QCOMPARE(canvas.log, (std::vector<std::string>{"selectShapes", "selectShape " + canvas.far}));
    }

    void wheelNotchTouchpadPanAndPinch() {
        DrawingViewInputCanvas canvas;
        const QPointF at(300, 200);
        const V under = canvas.state().world(canvas.view.viewPoint(at));
        // One notch of 120 multiplies the scale by e^0.08, about 1.083, so 2 becomes about 2.167.
        // The origin moves along so that the world point under the pointer stays put.
        canvas.wheel(at, {}, {0, 120});
        QVERIFY(std::fabs(canvas.state().camera.scale - 2 * std::exp(0.08)) < 1e-12);
        const V still = canvas.state().world(canvas.view.viewPoint(at));
        QVERIFY(std::fabs(still.x - under.x) < 1e-9 && std::fabs(still.y - under.y) < 1e-9);
        // With the direction reversed the same notch divides by e^0.08 and brings the scale back
        // to 2. The setting is process-wide and is removed before the check, which would leave the
        // test on failure.
        Settings::shared().setValue("nav.reverseWheelZoom", true);
        canvas.wheel(at, {}, {0, 120});
        Settings::shared().remove("nav.reverseWheelZoom");
        QVERIFY(std::fabs(canvas.state().camera.scale - 2) < 1e-12);

        // Pixel deltas pan by as many points.
        const ViewPoint origin = canvas.state().camera.origin;
        canvas.wheel(at, {5, -7}, {5, -7}, Qt::ScrollUpdate);
        QCOMPARE(canvas.state().camera.origin, (ViewPoint{origin.x + 5, origin.y - 7}));
        QCOMPARE(canvas.state().camera.scale, 2.0);

        const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
        // The gesture's value is added to 1 to make the factor: 1 - 0.95 = 0.05, and 2 × 0.05 =
        // 0.1.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, device, 2, at, at, canvas.view.mapToGlobal(at), -0.95, {});
        QApplication::sendEvent(&canvas.view, &pinch);
        QVERIFY(std::fabs(canvas.state().camera.scale - 0.1) < 1e-12);
        // 1 - 1.5 would turn the scale negative. It comes out as 0.005 instead, again 0.05 of the
        // 0.1 before.
        QNativeGestureEvent hard(Qt::ZoomNativeGesture, device, 2, at, at, canvas.view.mapToGlobal(at), -1.5, {});
        QApplication::sendEvent(&canvas.view, &hard);
        QVERIFY(std::fabs(canvas.state().camera.scale - 0.005) < 1e-12);
    }

    void middleButtonPansOrbitsAndFitsOnDoubleClick() {
        DrawingViewInputCanvas canvas;
        const QPointF at(300, 200);
        canvas.mouse(QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
        // The pointer goes up 10 and origin.y rises from 60 to 70, since view points count upward
        // while widget points count downward.
        canvas.mouse(QEvent::MouseMove, at - QPointF(0, 10), Qt::NoButton, Qt::MiddleButton);
        QCOMPARE(canvas.state().camera.origin, (ViewPoint{60, 70}));
        // Each move is measured from the one before: 10 points further with Shift give a pitch of
        // -0.08, which is 0.008 per point. Counted from the press it would be 20 points and -0.16.
        canvas.mouse(QEvent::MouseMove, at - QPointF(0, 20), Qt::NoButton, Qt::MiddleButton, Qt::ShiftModifier);
        QVERIFY(std::fabs(canvas.state().camera.pitch + 0.08) < 1e-12);
        canvas.mouse(QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
        QVERIFY(!canvas.state().middlePoint);
        canvas.mouse(QEvent::MouseButtonDblClick, at, Qt::MiddleButton, Qt::MiddleButton);
        QVERIFY(canvas.state().camera.center == V(60, 60, 0));  // fitted to the drawing
    }

    void keysEscapeOrderFitHomeAndMenuKeys() {
        DrawingViewInputCanvas canvas;
        canvas.view.show();
        // Three things are open at once to show the order in which Esc closes them, one per key:
        // the pending dimension, then the navigation tool, then the drafting tool through the
        // cancelDraft command. The first two are the view's own, so the log stays empty until the
        // third.
        canvas.state().dimPending = DimensionPending{canvas.square, "w", std::nullopt, 0, false};
        canvas.state().navTool = NavTool::pan;
        canvas.state().draft.begin(DraftMode::rectangle);
        QTest::keyClick(&canvas.view, Qt::Key_Escape);
        QVERIFY(!canvas.state().dimPending);
        QCOMPARE(canvas.state().navTool, NavTool::pan);
        QTest::keyClick(&canvas.view, Qt::Key_Escape);
        QCOMPARE(canvas.state().navTool, NavTool::none);
        QVERIFY(canvas.log.empty());
        QTest::keyClick(&canvas.view, Qt::Key_Escape);
        QCOMPARE(canvas.log, std::vector<std::string>{"cancelDraft"});

        canvas.log.clear();
        QTest::keyClick(&canvas.view, Qt::Key_R, Qt::ControlModifier);
        QVERIFY2(canvas.log.empty(), "Ctrl+R is the menus'");
        QTest::keyClick(&canvas.view, Qt::Key_R, Qt::ShiftModifier);
        QCOMPARE(canvas.log, std::vector<std::string>{"startRectangle"});

        // The drawing is 120 units high, and at 2.5 it takes 300 of the 400 points of height; the
        // rest is margin.
        QTest::keyClick(&canvas.view, Qt::Key_F6);
        QVERIFY(std::fabs(canvas.state().camera.scale - 2.5) < 1e-9);
        canvas.state().draft.cancel();
        QTest::keyClick(&canvas.view, Qt::Key_Home);
        QVERIFY(canvas.view.animating());
        // Steps the turn by hand until it reports the end, so the test need not wait for the
        // timer.
        while (canvas.view.stepAnimation()) {}
        QCOMPARE(canvas.state().camera.yaw, Navigation::homeYaw);
        QCOMPARE(canvas.state().camera.pitch, Navigation::homePitch);

        // Arrows nudge the selection through the controller; with Alt they do not.
        std::vector<std::pair<double, double>> nudges;
        canvas.view.calls.nudgeSelection = [&](double dx, double dy) { nudges.emplace_back(dx, dy); };
        canvas.state().selected = {canvas.square};
        canvas.state().moveStep = 0.1;
        // Shift multiplies the step by ten: 0.1 becomes 1 along x. Down with Alt adds no entry,
        // hence the count of 1.
        QTest::keyClick(&canvas.view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&canvas.view, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(nudges.size(), size_t(1));
        QVERIFY(std::fabs(nudges[0].first - 1) < 1e-12 && nudges[0].second == 0);
    }

    void barToolsHomeButtonAndCube() {
        DrawingViewInputCanvas canvas;
        canvas.press(barButton(canvas, 1));
        canvas.release(barButton(canvas, 1));
        QCOMPARE(canvas.state().navTool, NavTool::orbit);
        QVERIFY2(canvas.log.empty(), "the bar took the press");
        canvas.press(QPointF(300, 200));
        canvas.move(QPointF(310, 200));
        canvas.release(QPointF(310, 200));
        QVERIFY(std::fabs(canvas.state().camera.yaw - 0.08) < 1e-12);
        canvas.press(barButton(canvas, 0));
        QCOMPARE(canvas.state().navTool, NavTool::none);

        // A press 2 points left of the home button goes home, through the real timer.
        canvas.state().camera.yaw = 0;
        const ViewRect home = Navigation::homeRect(canvas.view.viewSize());
        canvas.press(canvas.widget(ViewPoint{home.minX() - 2, home.midY()}));
        QVERIFY(canvas.view.animating());
        QTRY_VERIFY(!canvas.view.animating());
        QCOMPARE(canvas.state().camera.yaw, Navigation::homeYaw);
        QCOMPARE(canvas.state().camera.pitch, Navigation::homePitch);

        // The front face while drawing a rectangle ends the tool first; the top face does not.
        canvas.state().camera = ViewportCamera{};
        canvas.state().camera.isometric();
        canvas.state().draft.begin(DraftMode::rectangle);
        canvas.log.clear();
        // Averages the four corners of the labelled face. The camera is read at the call, so the
        // centre fits the view at that moment. A label not among the faces gives (-1, -1), a point
        // outside the canvas.
        auto faceCentre = [&](const std::string& label) {
            for (const ViewCubeFace& face : Navigation::viewCubeFaces(canvas.state().camera, canvas.view.viewSize()))
                if (face.label == label) {
                    double x = 0, y = 0;
                    for (const ViewPoint& p : face.polygon) x += p.x / 4, y += p.y / 4;
                    return canvas.widget(ViewPoint{x, y});
                }
            return QPointF(-1, -1);
        };
        canvas.press(faceCentre("GÓRA"));
        QCOMPARE(canvas.state().draft.mode, DraftMode::rectangle);
        while (canvas.view.stepAnimation()) {}
        QVERIFY(canvas.state().camera.isTop());
        // Back to the isometric view, because the front face has to be in sight to be pressed. The
        // top face logged nothing, so the log below holds startSelect alone.
        canvas.state().camera.isometric();
        canvas.press(faceCentre("PRZÓD"));
        QCOMPARE(canvas.log, std::vector<std::string>{"startSelect"});
        QCOMPARE(canvas.state().draft.mode, DraftMode::select);
        while (canvas.view.stepAnimation()) {}
        QCOMPARE(canvas.state().camera.pitch, -pi / 2);
    }

    void animationAndPostedCallsNeverReachADestroyedCanvas() {
        DrawingViewInputCanvas canvas;
        canvas.view.goHome();
        QVERIFY(canvas.view.animating());
        // Destroyed in the middle of the turn; a timer that outlived the view would tick on freed
        // memory during the wait.
        canvas.owned.reset();
        QTest::qWait(60);  // the timer was the view's: nothing fires

        DrawingViewInputCanvas measuring;
        // Grid snapping is off so that it cannot shift the two corners being measured. The shape
        // pressed second is the one that moves and the first stays fixed, so far comes before
        // square in the entry.
        measuring.state().gridSnap = false;
        measuring.state().draft.begin(DraftMode::measure);
        measuring.press(measuring.widget(20, 20));
        measuring.press(measuring.widget(100, 100));
        QVERIFY2(measuring.log.empty(), "not during the press");
        QTRY_COMPARE(measuring.log, std::vector<std::string>{"measured " + measuring.far + " " + measuring.square});

        DrawingViewInputCanvas gone;
        gone.state().gridSnap = false;
        gone.state().draft.begin(DraftMode::measure);
        gone.press(gone.widget(20, 20));
        gone.press(gone.widget(100, 100));
        // Goes between the second press, which posts the call, and the next turn of the event
        // loop, which would deliver it. The log belongs to the fixture and is still there to be
        // read.
        gone.owned.reset();
        QTest::qWait(20);
        QVERIFY(gone.log.empty());
    }

    void canvasMenuEntriesAndEnabling() {
        DrawingViewInputCanvas canvas;
        // The clipboard takes ownership of the data, so it is not deleted here. The paste entry
        // depends on shapes in this format being there.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-quorvane-shapes"), "<QuorvaneShapes/>");
        QGuiApplication::clipboard()->setMimeData(data);
        std::unique_ptr<QMenu> menu = canvas.view.menuFor(canvas.view.viewPoint(QPointF(500, 50)));
        QVERIFY(menu);
        QStringList titles, enabled;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            titles << action->text();
            if (action->isEnabled()) enabled << action->text();
        }
        QCOMPARE(titles.size(), 22);
        // These three are enabled because their commands paste, makeFlipFrameUI and selectAll are
        // in the fixture's set, and they need no selected shape.
        QCOMPARE(enabled, (QStringList{QStringLiteral("Wklej"), QStringLiteral("Ramka do obróbki dwustronnej…"),
                                       QStringLiteral("Zaznacz wszystko")}));
        QCOMPARE(menu->actions().first()->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));

        // A right click on an unselected shape selects it alone; Kopiuj stays disabled while copy is not built.
        menu = canvas.view.menuFor(canvas.view.viewPoint(canvas.widget(10, 0)));
        QCOMPARE(canvas.log, std::vector<std::string>{"selectShape " + canvas.square});
        QVERIFY(!menu->actions().first()->isEnabled());
        canvas.commands.insert("copy");
        // Enabling is worked out when the menu is made, so a new one is asked for after copy has
        // been added.
        menu = canvas.view.menuFor(canvas.view.viewPoint(canvas.widget(10, 0)));
        QCOMPARE(canvas.log.size(), size_t(1));  // already selected
        QVERIFY(menu->actions().first()->isEnabled());
        menu->actions().first()->trigger();
        QCOMPARE(canvas.log.back(), "copy");

        QGuiApplication::clipboard()->clear();
        menu = canvas.view.menuFor(canvas.view.viewPoint(QPointF(500, 50)));
        QVERIFY2(!menu->actions().at(2)->isEnabled(), "no shapes on the clipboard");
        canvas.state().draft.begin(DraftMode::circle);
        QVERIFY2(!canvas.view.menuFor(canvas.view.viewPoint(QPointF(500, 50))), "another tool gives no menu");
    }

    void viewCommandsOfTheController() {
        // Settings are shared by the whole process, so a path left by an earlier test is dropped
        // before a start without a file argument.
        Settings::shared().remove("lastDocumentPath");
        HeadlessPlatform platform;
        AppController controller(platform.services());
        controller.start({"quorvane"});
        DrawingView* view = controller.drawingView();
        QVERIFY(view);
        auto trigger = [&](const char* title) {
            QAction* action = controller.action(QStringLiteral("Widok"), QString::fromUtf8(title));
            // A disabled QAction ignores trigger, so it is checked first. The check returns from
            // the lambda and not from the test.
            QVERIFY2(action && action->isEnabled(), title);
            action->trigger();
        };
        trigger("Nawigacja: orbita");
        QCOMPARE(view->state().navTool, NavTool::orbit);
        trigger("Nawigacja: wybór · Esc");
        QCOMPARE(view->state().navTool, NavTool::none);
        trigger("Widok z przodu");
        QVERIFY(view->animating());
        while (view->stepAnimation()) {}
        QCOMPARE(view->state().camera.yaw, 0.0);
        QCOMPARE(view->state().camera.pitch, -pi / 2);
        trigger("Widok z prawej");
        while (view->stepAnimation()) {}
        QCOMPARE(view->state().camera.yaw, -pi / 2);
        trigger("Widok domowy (izometria) · Home");
        QVERIFY(view->animating());
        // One step leaves the turn to the home view unfinished; the top view is then set at once.
        // The wait gives a leftover timer tick time to show itself.
        view->stepAnimation();
        trigger("Widok z góry");
        QVERIFY2(!view->animating(), "the view set at once stops a running turn");
        QTest::qWait(40);
        QVERIFY(view->state().camera.isTop());
        const bool before = CanvasState::reverseWheelZoom(Settings::shared());
        trigger("Odwróć kierunek zoomu kółkiem");
        QCOMPARE(CanvasState::reverseWheelZoom(Settings::shared()), !before);
        trigger("Odwróć kierunek zoomu kółkiem");
        QCOMPARE(CanvasState::reverseWheelZoom(Settings::shared()), before);
        // The canvas reaches the controller's commands by name, and only those it has.
        QVERIFY(view->calls.hasCommand("fit"));
        QVERIFY(!view->calls.hasCommand("noSuchCommand"));
        QVERIFY(!view->calls.command("noSuchCommand"));
    }

    void homeViewScreenshot() {
        HeadlessPlatform platform;
        DocumentSession session(platform.services());
        ReliefCache reliefs;
        auto project = std::make_unique<Project>(Project::blank());
        project->addRect(V(0, 0), 120, 80);
        project->addCircle(V(30, 40), 20);
        project->addCircle(V(90, 40), 20);
        project->addPolyline({V(20, 95), V(60, 110), V(100, 95)}, false);
        session.setProject(std::move(project));
        DrawingView view(session, reliefs);
        view.resize(900, 600);
        view.grab();
        view.goHome();
        while (view.stepAnimation()) {}
        view.state().lastCursor = view.state().camera.screen(V(0, 0, 0));  // not over the cube
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas-home-view.png")));
        // The cube, home button and triad enlarged, to judge the small labels.
        QVERIFY(image.copy(image.width() - 180, 0, 180, 170)
                    .scaled(540, 510, Qt::KeepAspectRatio, Qt::FastTransformation)
                    .save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas-home-view-cube.png")));
        // The active bar button is blue; the cube's faces are grey over the dark background.
        const NavBarItem select = view.navBarItems().front();
        const QColor button = image.pixelColor(view.toWidget(ViewPoint{select.rect.x + 4, select.rect.midY()}).toPoint());
        QVERIFY2(button.blue() > 150 && button.red() < 80, qPrintable(button.name()));
        const QColor cube = image.pixelColor(view.toWidget(Navigation::cubeCentre(view.viewSize())).toPoint() +
                                             QPoint(0, -10));
        // Grey means that red and blue are close together; red above 60 tells the face from the
        // dark background.
        QVERIFY2(cube.red() > 60 && std::abs(cube.red() - cube.blue()) < 12, qPrintable(cube.name()));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included at
// the end of this same file.
QV_GUI_TEST(DrawingViewInputTest)

}  // namespace qv::test

#include "DrawingViewInputTest.moc"
