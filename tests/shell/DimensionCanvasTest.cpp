// Dimensions, constraints and links on the main window's canvas with real clicks and keys: the tools'
// clicks, the value field on a label, dragging a label, the list alert, and pictures of what is drawn.
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/DimensionCommands.h"
#include "canvas/DimensionTool.h"
#include "canvas/gui/DrawingView.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/LinkConstraints.h"
#include "document/Project.h"
#include "sketch/Fillet.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

// Exercises dimensions, constraints and links through the real canvas, from a click or key to the
// markers and dimension values stored in the project. DimensionCanvasShell starts a headless
// controller, draws four known shapes and fixes the camera at scale 4, and each test builds its
// own. Label positions are computed with the same layout function and text measure as the
// dimension tool, so the tests can click on labels without fixed pixels. Undo groups are counted
// around the gestures to show which of them register a step and which leave the document alone.
// Several tests also save pictures of the canvas.
struct DimensionCanvasShell {
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    std::string rect, circle, arc, quad;

    DimensionCanvasShell() {
        controller.start({"quorvane"});
        QVERIFY(controller.session().mutate("Rysunek", [this](Project& p) {
            rect = p.addRect(V(0, 0), 40, 20);
            circle = p.addCircle(V(90, 10), 20);
            // Segment 0 is horizontal, segment 1 runs from (40, 60) to (50, 90) and segment 2 from
            // (50, 90) back to (0, 80). Segment 1 leans, so its horizontal, vertical and angle
            // dimensions all differ from its length.
            quad = p.addPolyline({V(0, 60), V(40, 60), V(50, 90), V(0, 80)}, true);
            // The fourth value on the first vertex bends segment 0 into an arc, which is what the
            // "arc:0" dimension is later set on. The polyline stays open.
            arc = p.addPolyline({V(90, 60, 0, 0.4), V(120, 60), V(120, 90)}, false);
        }));
        controller.window()->resize(1100, 760);
        controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        ViewportCamera camera;
        camera.scale = 4;
        camera.origin = ViewPoint{80, 80};
        // Set once the window is exposed, so that it replaces the view left by the start. At scale
        // 4 an offset of 0.3 units in a click is only about one view point, close enough to pick
        // an edge.
        view().state().camera = camera;
        view().update();
    }
    DrawingView& view() { return *controller.drawingView(); }
    Project& project() { return *controller.session().project(); }
    QPoint at(double x, double y) { return view().toWidget(view().state().screen(V(x, y))).toPoint(); }
    void click(double x, double y) { QTest::mouseClick(&view(), Qt::LeftButton, {}, at(x, y)); }
    void trigger(const char* title) {
        QAction* action = controller.action(QStringLiteral("Rysowanie"), QString::fromUtf8(title));
        QVERIFY2(action, title);
        action->trigger();
    }
    QLineEdit* field() { return view().findChild<QLineEdit*>(QStringLiteral("dimensionValueField")); }
    // Counts undo groups, so a gesture that makes several changes in one group still adds 1.
    size_t steps() { return controller.session().history().undoGroups(); }
    void shot(const char* name) {
        // Renders the view afresh, including an open value field, since grabbing a widget draws
        // its children too.
        const QImage image = view().grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + name));
        // Saving an image does not create folders, so the one for the second copy is made first.
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        image.save(QStringLiteral("/tmp/shots/dim52-") + name);
    }
};

}  // namespace

class DimensionCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void constraintClicksStoreKeysAndShowGlyphs() {
        DimensionCanvasShell shell;
        shell.trigger("Więzy: równoległe");
        QCOMPARE(shell.view().state().draft.mode, DraftMode::constrain);
        shell.click(20, 60.2);  // segment 0 of the quadrilateral
        // The first pick only waits in the view's state. Nothing is stored until a second segment
        // completes the pair.
        QVERIFY(shell.view().state().constraintFirst);
        shell.shot("constraint-first-pick.png");
        // Segment 2 climbs 10 over a width of 50, so at x = 25 it is at y = 85 and the click is
        // 0.1 beside it.
        shell.click(25, 85.1);  // segment 2
        // The marker holds the kind and both segment indices, in the order they were clicked.
        QCOMPARE(constraintMarkers(shell.project(), shell.quad), std::vector<std::string>{"cpar:0:2"});
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Więzy"));
        // A duplicate on the rectangle's bottom side: refused, nothing registered.
        const size_t steps = shell.steps();
        shell.trigger("Więzy: poziomo");
        // A horizontal constraint needs one segment, so a single click stores it and adds a step.
        shell.click(20, 0.2);
        QCOMPARE(shell.steps(), steps + 1);
        // The tool is still on after the first click, so this one tries to store the same marker
        // again.
        shell.click(20, 0.2);  // the same again
        QCOMPARE(shell.steps(), steps + 1);
        QVERIFY(!shell.platform.alerts.shown.empty());
        QCOMPARE(shell.platform.alerts.shown.back().informative, std::string("Te więzy już istnieją."));
    }

    void dimensionToolPlacesAndTheFieldDrivesTheValue() {
        DimensionCanvasShell shell;
        shell.view().setFocus();
        QTest::keyClick(&shell.view(), Qt::Key_D);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::dimension);
        shell.click(20, 0.3);  // the rectangle's bottom side
        // The first click only chooses what to measure. The dimension stays pending until a second
        // click places it.
        QVERIFY(shell.view().state().dimPending);
        QCOMPARE(shell.view().state().dimPending->key, std::string("width"));
        QTest::mouseMove(&shell.view(), shell.at(20, -12));
        // Tab moves to another dimension that fits the same pick: from the width of the rectangle
        // to the length of its side 0. Both measure 40 here, so the key is what tells them apart.
        QTest::keyClick(&shell.view(), Qt::Key_Tab);
        QCOMPARE(shell.view().state().dimPending->key, std::string("edge:0"));
        shell.shot("pending.png");
        // Places the dimension and opens its value field at once, with the measured 40 selected,
        // ready to be typed over.
        shell.click(20, -12);
        QLineEdit* field = shell.view().inPlaceField().field();
        QVERIFY(field);
        QCOMPARE(field->objectName(), QStringLiteral("dimensionValueField"));
        QCOMPARE(field->size(), QSize(96, 22));
        QCOMPARE(field->text(), QStringLiteral("40"));
        QVERIFY(field->hasSelectedText());
        shell.shot("open-field.png");
        // Counted after the placing, so the difference below is the value edit alone.
        const size_t steps = shell.steps();
        field->selectAll();
        // The decimal comma is accepted and read as 55.5.
        QTest::keyClicks(field, QStringLiteral("55,5"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!shell.view().inPlaceField().isOpen());
        QCOMPARE(shell.steps(), steps + 1);
        QCOMPARE(dimensionOption(shell.project(), shell.rect, "edge:0")->value, 55.5);
        // The edit changed the placed dimension and did not add a second one.
        QCOMPARE(visibleDimensions(shell.project(), shell.rect).size(), size_t(1));

        // Esc closes a field without a step.
        QTest::mouseDClick(&shell.view(), Qt::LeftButton, {}, labelCentre(shell));
        QVERIFY(shell.view().inPlaceField().isOpen());
        QTest::keyClick(shell.view().inPlaceField().field(), Qt::Key_Escape);
        QVERIFY(!shell.view().inPlaceField().isOpen());
        QCOMPARE(shell.steps(), steps + 1);
    }

    void aLabelDragsWithTheRectangleToolAndSmallDragsStoreNothing() {
        DimensionCanvasShell shell;
        QVERIFY(shell.controller.session().mutate("w", [&](Project& p) { setDimension(p, shell.rect, "width", 40, -8); }));
        shell.view().setFocus();
        // With the rectangle tool on, a press on the canvas would normally start a drawing. The
        // label has to take the press first, which the unchanged shape count confirms.
        QTest::keyClick(&shell.view(), Qt::Key_R);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::rectangle);
        const size_t steps = shell.steps();
        const size_t shapes = shell.project().shapes().size();
        const QPoint label = labelCentre(shell);
        QTest::mousePress(&shell.view(), Qt::LeftButton, {}, label);
        // A move of 2 pixels is treated as an unsteady click and stores nothing, while the 20
        // pixels below count as a drag. The limit lies somewhere between the two.
        QTest::mouseMove(&shell.view(), label + QPoint(2, 0));
        QTest::mouseRelease(&shell.view(), Qt::LeftButton, {}, label + QPoint(2, 0));
        QCOMPARE(shell.steps(), steps);
        QTest::mousePress(&shell.view(), Qt::LeftButton, {}, label);
        QTest::mouseMove(&shell.view(), label + QPoint(0, 20));
        QTest::mouseRelease(&shell.view(), Qt::LeftButton, {}, label + QPoint(0, 20));
        QCOMPARE(shell.steps(), steps + 1);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Przesuń wymiar"));
        QCOMPARE(shell.project().shapes().size(), shapes);  // nothing drawn
        // The release point taken back through the conversions, from widget to view point to
        // world. The stored offset has to equal its y.
        const V dropped = shell.view().state().world(shell.view().viewPoint(QPointF(label + QPoint(0, 20))));
        for (const CADDimension& shown : visibleDimensions(shell.project(), shell.rect))
            if (shown.key == "width") QCOMPARE(*shown.offset, dropped.y);
    }

    void theListAlertEditsTheChosenDimension() {
        DimensionCanvasShell shell;
        shell.controller.selectShape(shell.circle);
        // Both answers are queued before the trigger, because the command asks for the entry and
        // the value while it runs. Entry 1 is the second in the list.
        shell.platform.alerts.entryAnswers = {1};  // the radius
        shell.platform.form.answers.push_back(std::vector<std::string>{"7"});
        QAction* list = shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Wymiar z listy (zaznaczony obiekt)…"));
        QVERIFY(list);
        QCOMPARE(list->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
        list->trigger();
        QCOMPARE(shell.platform.alerts.listsShown.size(), size_t(1));
        // A circle offers two dimensions, its diameter and its radius.
        QCOMPARE(shell.platform.alerts.listsShown[0].size(), size_t(2));
        // The radius was 10, so 7 can only come from the typed answer.
        QCOMPARE(dimensionOption(shell.project(), shell.circle, "radius")->value, 7.0);
    }

    void everyKindGlyphsAndConnectorsAreDrawn() {
        DimensionCanvasShell shell;
        QVERIFY(shell.controller.session().mutate("w", [&](Project& p) {
            setDimensionOffset(p, shell.rect, "width", -8);
            setDimensionOffset(p, shell.rect, "height", -8);
            setDimensionOffset(p, shell.circle, "diameter", 30);
            // All three belong to the leaning segment 1. The option is dereferenced directly, so
            // each key has to exist for this shape. The default offset is worked out for the point
            // (20, 75) at scale 4, the camera's scale.
            for (const char* key : {"angle:1", "hedge:1", "vedge:1"})
                setDimensionOffset(p, shell.quad, key, dimensionDefaultOffset(*dimensionOption(p, shell.quad, key), V(20, 75), 4));
            setDimensionOffset(p, shell.arc, "arc:0", 60);
            addConstraintMarkers(p, shell.quad, {"cpar:0:2", "cfix:0"});
        }));
        // Added in an edit of its own, because the edits below need the new circle's id. Its
        // diameter is 6, so the radius of 3 set next agrees with the drawn size.
        const std::string small = [&] {
            std::string id;
            shell.controller.session().mutate("c", [&](Project& p) { id = p.addCircle(V(150, 20), 6); });
            return id;
        }();
        QVERIFY(shell.controller.session().mutate("r", [&](Project& p) { setDimension(p, small, "radius", 3); }));
        // The link is stored on the small circle and names the other circle by id inside its key.
        QVERIFY(shell.controller.session().mutate("l", [&](Project& p) {
            addLinkConstraint(p, small, "lhor:" + shell.circle + ":c:c");
        }));
        shell.view().update();
        QTest::qWait(50);
        shell.shot("kinds.png");
        // Each drawing step puts its colour on the canvas: switched off, far fewer pixels show that colour.
        auto count = [&](QColor colour) {
            // Has the layers drawn again with the hooks as they are now. A layer kept from before
            // would still show what a removed hook had drawn.
            shell.view().invalidateLayers();
            const QImage image = shell.view().grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Each channel may be off by up to 39, which also takes in pixels softened at
                    // the edges of lines. For the green of (0.55, 0.85, 0.45), about (140, 217,
                    // 115), red may lie between 101 and 179.
                    if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                        std::abs(c.blue() - colour.blue()) < 40)
                        ++n;
                }
            return n;
        };
        DrawingView::Hooks& hooks = shell.view().hooks;
        // Pairs each hook with the colour it draws in. The slot is a pointer, so the loop can
        // empty the view's own hook and not a copy.
        const struct {
            std::function<void(QPainter&)>* slot;
            QColor colour;
        } steps[] = {{&hooks.drawDimensions, QColor::fromRgbF(0.78f, 0.86f, 0.92f)},
                     {&hooks.drawConstraintGlyphs, QColor::fromRgbF(0.55f, 0.85f, 0.45f)},
                     {&hooks.drawLinkGlyphs, QColor::fromRgbF(0.95f, 0.75f, 0.3f)}};
        for (const auto& step : steps) {
            const int shown = count(step.colour);
            // The hook is copied before it is emptied and put back before the check, so the next
            // round again starts with all three in place.
            const std::function<void(QPainter&)> kept = *step.slot;
            *step.slot = {};
            const int hidden = count(step.colour);
            *step.slot = kept;
            // Other drawing can contain similar colours and is in both counts. Only the surplus
            // over the hidden picture, more than 10 pixels, speaks for the hook.
            QVERIFY2(shown > hidden + 10, qPrintable(QStringLiteral("%1 against %2").arg(shown).arg(hidden)));
        }
    }

    void aFilletShowsItsRadiusAndTypingRebuildsTheArc() {
        DimensionCanvasShell shell;
        std::string contour;
        QVERIFY(shell.controller.session().mutate("f", [&](Project& p) {
            contour = p.addPolyline({V(0, 100), V(40, 100), V(40, 125), V(0, 125)}, true);
            // Vertex 1 is the corner at (40, 100). Rounding it puts the arc between the two new
            // vertices 1 and 2, so the arc is segment 1 and its dimension is "arc:1".
            filletCorner(p, contour, 1, 3);
            setDimensionOffset(p, contour, "arc:1", 0);
        }));
        QCOMPARE(dimensionOption(shell.project(), contour, "arc:1")->label(), std::string("R3"));
        shell.view().update();
        QTest::qWait(20);
        QPoint label;
        // Searches by shape id for the contour's label, so the test does not depend on the order
        // of the layouts.
        for (const DimensionLayout& layout : dimensionLayouts(shell.view().state(), shell.view().project(),
                                                              shell.view().revision(), shell.controller.dimensionTool()->measure))
            if (layout.id == contour) label = shell.view().toWidget(layout.textAt).toPoint();
        QTest::mouseDClick(&shell.view(), Qt::LeftButton, {}, label);
        QVERIFY(shell.view().inPlaceField().isOpen());
        QCOMPARE(shell.view().inPlaceField().field()->text(), QStringLiteral("3"));
        shell.shot("fillet-field.png");
        shell.view().inPlaceField().field()->selectAll();
        QTest::keyClicks(shell.view().inPlaceField().field(), QStringLiteral("5"));
        QTest::keyClick(shell.view().inPlaceField().field(), Qt::Key_Return);
        // Compared with a tolerance, because the radius comes from the rebuilt arc's geometry and
        // may differ from 5 by rounding.
        QVERIFY(std::abs(dimensionOption(shell.project(), contour, "arc:1")->value - 5) < 1e-6);
    }

private:
    // The widget point at the centre of the first drawn dimension's label.
    static QPoint labelCentre(DimensionCanvasShell& shell) {
        DrawingView& view = shell.view();
        const std::vector<DimensionLayout> layouts = dimensionLayouts(view.state(), view.project(), view.revision(),
                                                                      shell.controller.dimensionTool()->measure);
        // With no dimension shown the result is the point (0, 0). Callers therefore place a
        // dimension first, and with just one shown the first layout is the one they mean.
        if (layouts.empty()) return {};
        return view.toWidget(layouts.front().textAt).toPoint();
    }
};

QV_GUI_TEST(DimensionCanvasTest)

}  // namespace qv::test

#include "DimensionCanvasTest.moc"
