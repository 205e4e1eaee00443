// The drafting bar as a user meets it: control sizes and kinds, typed sizes with Return and Esc, typed
// sizes between pointer moves on the canvas, the grid step, the nudge segments, the unit menu items, and a
// screenshot with a rectangle half drawn.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DraftingBar.h"
#include "canvas/gui/DrawingView.h"
#include "document/DisplayUnit.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/Loc.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

// The drawing each test here opens: one closed polyline, id 1, with corners (0,0), (120,0),
// (120,80) and (0,80). The tests count on that single shape: a figure drawn on top brings the
// count to 2, and the distance test names the shape "1".
const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "</objects></layer></layers></CADFile>\n";

// A controller on headless services with its window shown and the plate open.
struct DraftingBarShell {
    // Declaration order matters: the controller is built from the platform's services, so the
    // platform has to exist first, and since members go in reverse the controller is gone before
    // the platform and the folder with its open file.
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    // Brings the process-wide state to a known point before the controller starts, then opens the
    // plate through the command line. A window that is not exposed in time gives a warning and
    // lets the test go on.
    DraftingBarShell() {
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        // Settings outlive a shell: gridStepTypedAndRefused leaves draft.step at 0.5, and a
        // following test would then not find the default 10. The keys go before start so that the
        // bar is built from the defaults.
        for (const char* key : {"draft.step", "draft.grid", "draft.points", "draft.moveStep", "draft.tangentRadius"})
            Settings::shared().remove(key);
        writeAll(folder / "Płyta.cb", kPlate);
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
        if (!QTest::qWaitForWindowExposed(controller.window())) qWarning("window not exposed");
    }
    // The override is static, so it is lifted here or it would reach tests that run after this
    // shell.
    ~DraftingBarShell() { DisplayUnit::setTestOverride(std::nullopt); }
    DraftingBar& bar() { return *controller.draftingBar(); }
    DraftingCommands& commands() { return *controller.drafting(); }
    CanvasState& canvas() { return controller.drawingView()->state(); }
    // A drafting click as the canvas hands it over.
    void click(double x, double y) {
        // The draft gives back a command when a click completes a figure and nothing while it sets
        // a point, so the first click of a circle commits nothing. The focus request comes after
        // the click has reached the draft.
        if (auto command = canvas().draft.click(V(x, y))) commands().commitDraft(*command);
        commands().focusTypedIfNeeded();
    }
    // Moves the draft's cursor first and then refreshes the typed fields from it; the other way
    // round they would show the size at the previous position. No Qt event is sent: the world
    // point goes straight to the draft.
    void pointer(double x, double y) {
        canvas().draft.updateCursor(V(x, y));
        commands().updateTypedLive();
    }
    QString status() const { return controller.status()->text(); }
    // Pointer events on the canvas at a world point, as the window system delivers them.
    void canvasMouse(QEvent::Type type, double x, double y) {
        // As in real Qt events, button names the button that changed and held the state after the
        // change: a press has left in both, a release has left in button alone, and a move has
        // neither, so it is a hover and not a drag.
        DrawingView& view = *controller.drawingView();
        const QPointF at = view.toWidget(canvas().screen(V(x, y)));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
};

// Figures drawn by the rows of the typed-size table: "rect x y w h" (origin and sizes), "circle x y d",
// "polygon x y r n" (centre, vertex distance, sides) or "none".
void expectFigure(const Project& project, size_t before, const QString& expected) {
    // The first word picks the checks and the numbers after it land in n from index 0, so "rect 30
    // 20 100 60" gives n = {30, 20, 100, 60}.
    const QStringList words = expected.split(u' ');
    std::vector<double> n;
    for (qsizetype i = 1; i < words.size(); ++i) n.push_back(words[i].toDouble());
    if (words[0] == u"none") {
        QCOMPARE(project.shapes().size(), before);
        return;
    }
    QCOMPARE(project.shapes().size(), before + 1);
    const Shape& made = project.shapes().back();
    if (words[0] == u"circle") {
        QCOMPARE(made.kind(), std::string("circle"));
        QCOMPARE(made.center()->x, n[0]);
        QCOMPARE(made.center()->y, n[1]);
        QCOMPARE(*made.diameter(), n[2]);
        return;
    }
    // Vertices are in the shape's own coordinates; the node's matrix takes them to the drawing,
    // where the table's numbers are. Without it a figure stored with an offset in its matrix would
    // be compared in the wrong place.
    std::vector<V> corners = made.vertices();
    const Matrix m = *matrix(made.node());
    for (V& p : corners) p = transform(p, m);
    if (words[0] == u"polygon") {
        QCOMPARE(corners.size(), size_t(n[3]));
        for (const V& p : corners) QVERIFY(std::fabs(std::hypot(p.x - n[0], p.y - n[1]) - n[2]) < 1e-4);  // stored rounded
        return;
    }
    // The rectangle is compared by its extent, so the starting corner and the direction of its
    // outline do not matter.
    QCOMPARE(corners.size(), size_t(4));
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const V& p : corners) {
        minX = std::min(minX, p.x), minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    }
    QVERIFY2(std::fabs(minX - n[0]) < 1e-9 && std::fabs(minY - n[1]) < 1e-9 && std::fabs(maxX - minX - n[2]) < 1e-9 &&
                 std::fabs(maxY - minY - n[3]) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(minX).arg(minY).arg(maxX - minX).arg(maxY - minY)));
}

}  // namespace

// Each test builds its own shell and so begins with the plate open, default snap settings and
// millimetres. Some tests drive the draft directly through click and pointer; the table test sends
// mouse and key events, which also shows the focus moving between canvas and fields. Expected
// texts are Polish, so that language has to be loaded when a test starts.
class DraftingBarTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAndSizes() {
        DraftingBarShell shell;
        DraftingBar& bar = shell.bar();
        QCOMPARE(bar.draftPopup()->width(), 170);
        QCOMPARE(bar.draftPopup()->count(), 18);
        QCOMPARE(bar.gridStepField()->width(), 76);
        QVERIFY(bar.gridStepField()->isEditable());
        // An editable combo box comes with an inline completer, which could finish a typed number
        // into a longer preset before Return is read.
        QVERIFY(bar.gridStepField()->completer() == nullptr);
        QCOMPARE(bar.gridStepField()->count(), 8);
        QCOMPARE(bar.gridStepField()->currentText(), QStringLiteral("10"));
        QCOMPARE(bar.gridUnitLabel()->text(), QStringLiteral("mm   "));
        QVERIFY(!bar.gridToggle()->isChecked());
        QVERIFY(bar.pointToggle()->isChecked());
        QCOMPARE(bar.typedFieldA()->width(), 72);
        QVERIFY(!bar.typedFieldA()->isVisible());
        // Tools without their commands in this version are listed but cannot be chosen.
        auto* model = qobject_cast<QStandardItemModel*>(bar.draftPopup()->model());
        QVERIFY(model);
        // A mode's raw value is also its row in the pop-up, so the order of the entries has to
        // follow the enum. The two checks after the loop fix fillet and trim as available, since
        // the loop alone would accept them disabled as long as both sides agree.
        for (DraftMode mode : DraftMode::allCases())
            QCOMPARE(model->item(int(mode.value))->isEnabled(), DraftingCommands::available(mode));
        QVERIFY(model->item(int(DraftMode::fillet))->isEnabled());
        QVERIFY(model->item(int(DraftMode::trim))->isEnabled());
        // The nudge segments are exclusive.
        QVERIFY(bar.moveStepButton(0)->isChecked());
        QTest::mouseClick(bar.moveStepButton(1), Qt::LeftButton);
        QVERIFY(!bar.moveStepButton(0)->isChecked());
        QCOMPARE(shell.status(), QStringLiteral("Krok przesuwania: 0,1 mm (M i strzałki; Shift = ×10)"));
        QCOMPARE(shell.canvas().moveStep, 0.1);
        QVERIFY(shell.controller.window()->findChild<QPushButton*>(QStringLiteral("finishDraft")));
        QVERIFY(shell.controller.window()->findChild<QPushButton*>(QStringLiteral("cancelDraft")));
    }

    void typedCircleWithReturn() {
        DraftingBarShell shell;
        shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Okrąg od środka · C"))->trigger();
        QCOMPARE(shell.canvas().draft.mode, DraftMode::circle);
        QCOMPARE(shell.bar().draftPopup()->currentIndex(), int(DraftMode::circle));
        shell.click(10, 10);
        // From (10, 10) to (13, 14) is 3 across and 4 up, so the radius is 5 and the field shows
        // the diameter, 10.
        shell.pointer(13, 14);
        QLineEdit* field = shell.bar().typedFieldA();
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("10"));
        QTRY_VERIFY(field->hasFocus());  // handed over on the next turn of the event loop
        // With the whole text selected the first key replaces it; otherwise the typing would end
        // up beside the live value, as in 1025.
        QCOMPARE(field->selectedText(), QStringLiteral("10"));
        QTest::keyClicks(field, QStringLiteral("25"));
        shell.pointer(20, 20);  // typing froze the live value
        QCOMPARE(field->text(), QStringLiteral("25"));
        QTest::keyClick(field, Qt::Key_Return);
        const Project& project = *shell.controller.session().project();
        QCOMPARE(project.shapes().size(), size_t(2));
        const Shape& circle = project.shapes().back();
        QCOMPARE(*circle.diameter(), 25.0);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Narysuj okrąg"));
        QVERIFY(shell.canvas().selected.contains(circle.id()));
        QCOMPARE(shell.canvas().draft.mode, DraftMode::circle);
        // Esc in a typed field ends the tool.
        shell.click(50, 50);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(shell.canvas().draft.mode, DraftMode::select);
        QVERIFY(!field->isVisible());
    }

    // A row is a user's steps, separated by "|": "key r" on the canvas, "menu TITLE" of the drawing menu,
    // "click x y" and "move x y" on the canvas at world points (grid snapping at 1 mm), "type TEXT" into
    // the keyboard's widget, "tab", "enter", "esc", "press B" (a mouse click into the height field). Just
    // before the last step the fields and the canvas's size text are checked.
    void typedSizesBetweenPointerMoves_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("readout");
        QTest::addColumn<QString>("figure");
        const QString rect = QStringLiteral("Szerokość: %1  •  Wysokość: %2");
        QTest::newRow("rectangle, pointer moves between the keys")
            << "key r|click 30 20|move 45 31|type 100|move 52 38|tab|move 55 40|type 60|move 61 44|enter"
            << QStringList{"100", "60"} << rect.arg(100).arg(60) << "rect 30 20 100 60";
        // The pointer at (12, 9) lies left of and below the first corner, so the typed sizes go
        // that way: 30 - 100 = -70 and 20 - 60 = -40 give the lower left corner.
        QTest::newRow("rectangle towards the lower left")
            << "key r|click 30 20|move 12 9|type 100|tab|type 60|enter" << QStringList{"100", "60"}
            << rect.arg(100).arg(60) << "rect -70 -40 100 60";
        // The untyped width stays live: the last move ends at x = 47, and 47 - 30 = 17, while the
        // height keeps the typed 60.
        QTest::newRow("only the height typed: the width follows the pointer")
            << "key r|click 30 20|move 45 31|tab|type 60|move 47 33|enter" << QStringList{"17", "60"}
            << rect.arg(17).arg(60) << "rect 30 20 17 60";
        QTest::newRow("height field reached with the mouse")
            << "key r|click 30 20|move 45 31|type 100|move 50 35|press B|move 52 38|type 60|enter"
            << QStringList{"100", "60"} << rect.arg(100).arg(60) << "rect 30 20 100 60";
        QTest::newRow("circle") << "key c|click 40 40|move 43 44|type 40|move 50 50|enter" << QStringList{"40"}
                                << "Średnica: 40  •  Promień: 20" << "circle 40 40 40";
        // The first click is a point on the circle, not its centre: the diameter of 40 runs from
        // (20, 20) towards the pointer on the right, so the centre is (40, 20).
        QTest::newRow("two-point circle")
            << "menu Okrąg przez 2 punkty|click 20 20|move 30 20|type 40|move 35 20|enter" << QStringList{"40"}
            << "Średnica: 40" << "circle 40 20 40";
        QTest::newRow("centre rectangle")
            << "menu Prostokąt od środka|click 60 40|move 70 45|type 30|tab|type 10|move 75 50|enter"
            << QStringList{"30", "10"} << rect.arg(30).arg(10) << "rect 45 35 30 10";
        // In a hexagon the side equals the vertex distance, 2 × 25 × sin 30° = 25, hence the same
        // number twice in the readout.
        QTest::newRow("polygon") << "menu Wielokąt…|click 60 40|move 60 45|type 25|move 60 50|enter"
                                 << QStringList{"25"} << "6 boków  •  promień: 25  •  bok: 25" << "polygon 60 40 25 6";
        QTest::newRow("Esc drops the typed width")
            << "key r|click 30 20|move 45 31|type 100|esc|key r|click 30 20|move 45 31|enter"
            << QStringList{"15", "11"} << rect.arg(15).arg(11) << "rect 30 20 15 11";
        QTest::newRow("Esc after both sizes draws nothing")
            << "key r|click 30 20|move 45 31|type 100|tab|type 60|esc" << QStringList{"100", "60"}
            << rect.arg(100).arg(60) << "none";
    }

    void typedSizesBetweenPointerMoves() {
        QFETCH(QString, steps);
        QFETCH(QStringList, fields);
        QFETCH(QString, readout);
        QFETCH(QString, figure);
        DraftingBarShell shell;
        shell.platform.form.answers.push_back(std::vector<std::string>{"6"});  // the polygon's side count
        DraftingCommands& commands = shell.commands();
        // Fixed snap settings make the sizes exact: the grid rounds to whole millimetres, and with
        // point snapping off the plate's corners cannot pull a click. The bar's values are set
        // first because applySnapSettings carries them over to the canvas.
        commands.bar.gridToggle = true;
        commands.bar.pointToggle = false;
        commands.bar.gridStepText = "1";
        commands.applySnapSettings(false);
        DraftingBar& bar = shell.bar();
        QWidget* view = shell.controller.drawingView();
        const size_t before = shell.controller.session().project()->shapes().size();
        std::set<QWidget*> typedInto;
        // A typed field holding the keyboard has its whole text selected until the user types into it.
        const auto wholeTextSelected = [&] {
            QWidget* focus = QApplication::focusWidget();
            if (focus != bar.typedFieldA() && focus != bar.typedFieldB()) return true;
            const auto* field = static_cast<QLineEdit*>(focus);
            return typedInto.count(focus) > 0 || field->selectedText() == field->text();
        };
        const QStringList list = steps.split(u'|');
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString step = list[i];
            // The last step, enter or esc, ends the figure, so fields and readout are read just
            // before it. Rows with one size list one field and leave the second field unchecked.
            if (i == list.size() - 1) {
                QCOMPARE(bar.typedFieldA()->text(), fields.value(0));
                if (fields.size() > 1) QCOMPARE(bar.typedFieldB()->text(), fields.value(1));
                QCOMPARE(QString::fromStdString(shell.canvas().draft.dimensions()), readout);
            }
            // The rest keeps its spaces, so "menu Okrąg przez 2 punkty" yields the whole title.
            // For such steps x and y come out as 0, which does no harm because the click and move
            // branches alone read them.
            const QString verb = step.section(u' ', 0, 0), rest = step.section(u' ', 1);
            const double x = rest.section(u' ', 0, 0).toDouble(), y = rest.section(u' ', 1, 1).toDouble();
            if (verb == u"key") {
                QTest::keyClick(view, rest.at(0).toLatin1());
            } else if (verb == u"menu") {
                shell.controller.action(QStringLiteral("Rysowanie"), rest)->trigger();
            } else if (verb == u"click") {
                shell.canvasMouse(QEvent::MouseButtonPress, x, y);
                shell.canvasMouse(QEvent::MouseButtonRelease, x, y);
                // The keyboard is handed over on a later turn of the event loop, so the step waits
                // for it before any text is typed. A new figure starts with nothing typed, hence
                // the cleared set.
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar.typedFieldA()));
                typedInto.clear();
            } else if (verb == u"move") {
                shell.canvasMouse(QEvent::MouseMove, x, y);
            } else if (verb == u"type") {
                QWidget* field = QApplication::focusWidget();
                QVERIFY(field == bar.typedFieldA() || field == bar.typedFieldB());
                QTest::keyClicks(field, rest);
                typedInto.insert(field);
            } else if (verb == u"tab") {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar.typedFieldB()));
            } else if (verb == u"press") {
                QTest::mouseClick(bar.typedFieldB(), Qt::LeftButton);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar.typedFieldB()));
            } else if (verb == u"enter" || verb == u"esc") {
                QTest::keyClick(QApplication::focusWidget(), verb == u"enter" ? Qt::Key_Return : Qt::Key_Escape);
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            // Checked after each step because a live update from a pointer move rewrites the
            // field's text and could drop the selection; the next digits would then be added to
            // the old value and not replace it.
            QVERIFY2(wholeTextSelected(), qPrintable(QStringLiteral("after ") + step));
        }
        expectFigure(*shell.controller.session().project(), before, figure);
        // A failed check in expectFigure ends that function and not this one, so the failure has
        // to be picked up here.
        if (QTest::currentTestFailed()) return;
        // The figure is done: the next one starts with both fields following the pointer.
        QVERIFY(commands.bar.typedDirty == (std::array<bool, 2>{}));
        QVERIFY(!shell.canvas().draft.typedSizes[0] && !shell.canvas().draft.typedSizes[1]);
    }

    void gridStepTypedAndRefused() {
        DraftingBarShell shell;
        QComboBox* grid = shell.bar().gridStepField();
        // Selecting first makes the keys replace the 10. The comma is the decimal sign the field
        // reads, and the accepted value reaches both the canvas and the stored settings.
        grid->lineEdit()->selectAll();
        QTest::keyClicks(grid->lineEdit(), QStringLiteral("0,5"));
        QTest::keyClick(grid->lineEdit(), Qt::Key_Return);
        QCOMPARE(shell.canvas().gridStep, 0.5);
        QCOMPARE(Settings::shared().number("draft.step"), std::optional<double>(0.5));
        grid->lineEdit()->selectAll();
        QTest::keyClicks(grid->lineEdit(), QStringLiteral("200000"));
        QTest::keyClick(grid->lineEdit(), Qt::Key_Return);
        QCOMPARE(shell.platform.alerts.shown.size(), size_t(1));  // one alert, not one per signal
        // 200000 lies above the upper limit, so nothing is taken over: the field falls back to the
        // last accepted text, and the canvas keeps 0.5.
        QCOMPARE(shell.platform.alerts.shown.back().informative,
                 std::string("Krok siatki musi wynosić od 0,0001 do 100000 jednostek."));
        QCOMPARE(grid->currentText(), QStringLiteral("0,5"));
        QCOMPARE(shell.canvas().gridStep, 0.5);
        QCOMPARE(grid->count(), 8);  // a typed step is not added to the presets
    }

    void unitMenuItemsSwitchTheBar() {
        DraftingBarShell shell;
        QAction* inches = shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Wyświetlaj w calach"));
        QVERIFY(inches && inches->isEnabled());
        inches->trigger();
        QCOMPARE(shell.bar().moveStepButton(0)->text(), QStringLiteral("0,1\""));
        QVERIFY(shell.bar().moveStepButton(0)->isChecked());
        // The canvas keeps millimetres whatever the bar shows: 0.1 inch × 25.4 = 2.54. The same
        // first segment stays checked with a new meaning.
        QCOMPARE(shell.canvas().moveStep, 2.54);
        QCOMPARE(shell.bar().gridStepField()->count(), 6);
        QCOMPARE(shell.bar().gridUnitLabel()->text(), QStringLiteral("in   "));
        QVERIFY(shell.bar().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-bar-inches.png")));
        shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Wyświetlaj w milimetrach"))->trigger();
        QCOMPARE(shell.bar().moveStepButton(0)->text(), QStringLiteral("1"));
        QCOMPARE(shell.status(), QStringLiteral("Jednostki: milimetry."));
    }

    void postedCallsReachOnlyLiveObjects() {
        {
            DraftingBarShell shell;
            shell.platform.form.answers.push_back(std::vector<std::string>{"20", "10", "0"});
            shell.controller.postMeasuredDistance({V(0, 0), V(10, 0)}, "1", std::nullopt);
            QVERIFY(shell.platform.form.shown.empty());  // not before the next turn
            QTRY_COMPARE(shell.platform.form.log.size(), size_t(1));
            QCOMPARE(shell.controller.session().history().undoName(), std::string("Ustaw odległość"));
            QVERIFY(shell.status().startsWith(QStringLiteral("Odległość ustawiona: 20 mm")));
        }
        // Held by pointer so that the shell can be destroyed while two calls wait in the event
        // queue: the measured distance and the focus hand-off. No event may be processed before
        // reset, or they would run on live objects and show nothing.
        auto shell = std::make_unique<DraftingBarShell>();
        shell->controller.postMeasuredDistance({V(0, 0), V(10, 0)}, "1", std::nullopt);
        shell->commands().startDraft(DraftMode::circle);
        shell->click(0, 0);  // posts the focus hand-off
        shell.reset();
        QApplication::processEvents();  // both posted calls find their objects gone and do nothing
    }

    void screenshotWithRectangleHalfDrawn() {
        DraftingBarShell shell;
        shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Prostokąt · R"))->trigger();
        shell.click(20, 10);
        shell.pointer(60, 35);
        // Lets the layout settle and the posted focus request run before geometry is read and the
        // pictures are taken. The sizes follow from the corners: 60 - 20 = 40 and 35 - 10 = 25.
        QApplication::processEvents();
        QCOMPARE(shell.bar().typedFieldA()->text(), QStringLiteral("40"));
        QCOMPARE(shell.bar().typedFieldB()->text(), QStringLiteral("25"));
        QVERIFY(shell.bar().typedLabelA()->isVisible());
        // Every control fits the bar's height.
        for (QWidget* child : shell.bar().findChildren<QWidget*>())
            if (child->isVisible() && child->parentWidget() == &shell.bar())
                QVERIFY2(child->geometry().bottom() < shell.bar().height() && child->y() >= 0,
                         qPrintable(child->objectName()));
        QVERIFY(shell.bar().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-bar.png")));
        QVERIFY(shell.controller.window()->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-window.png")));
    }

    // In the languages with the longest words, at 1600 pixels, the controls stand side by side without
    // overlapping and inside the bar; the hint takes what is left after the typed fields.
    void longLanguagesAt1600() {
        const std::filesystem::path tables = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki";
        for (const char* code : {"fr", "de"}) {
            // The language is loaded before the shell so that the controls are built with its
            // words. Menu entries are still looked up by their Polish titles below, whatever
            // language is on.
            Loc::load(code, tables);
            {
                DraftingBarShell shell;
                shell.controller.window()->resize(1600, 900);
                shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Prostokąt · R"))->trigger();
                shell.click(20, 10);
                shell.pointer(60, 35);
                QApplication::processEvents();
                DraftingBar& bar = shell.bar();
                QCOMPARE(shell.controller.window()->width(), 1600);
                QVERIFY(bar.typedFieldB()->isVisible());
                std::vector<QWidget*> shown;
                for (QWidget* child : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (child->isVisible()) shown.push_back(child);
                // Sorting by x makes neighbours on the bar adjacent in the list. QRect's right is
                // x + width - 1: a control at 10 that is 20 wide ends at 29, and the next may
                // start at 30.
                std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
                for (size_t i = 0; i < shown.size(); ++i) {
                    const QString name = QStringLiteral("%1: %2").arg(QLatin1String(code), shown[i]->objectName());
                    QVERIFY2(shown[i]->geometry().right() < bar.width(), qPrintable(name));
                    if (i + 1 < shown.size())
                        QVERIFY2(shown[i]->geometry().right() < shown[i + 1]->x(), qPrintable(name));
                    // Buttons and check boxes show their whole text (the tool pop-up has a fixed width and
                    // its list shows the names whole).
                    if (qobject_cast<QAbstractButton*>(shown[i]))
                        QVERIFY2(shown[i]->width() >= shown[i]->sizeHint().width(), qPrintable(name));
                }
                auto* hint = bar.findChild<QLabel*>(QStringLiteral("draftHint"));
                QVERIFY(hint && hint->x() > bar.typedFieldB()->geometry().right());
                QVERIFY(bar.grab().save(
                    QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-bar-%1.png").arg(QLatin1String(code))));
                QVERIFY(shell.controller.window()->grab().save(
                    QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-window-%1.png").arg(QLatin1String(code))));
            }
            // The language is process-wide, so Polish comes back for the tests that follow, after
            // the inner block has destroyed the shell.
            Loc::load("pl", std::nullopt);
        }
    }
};

QV_GUI_TEST(DraftingBarTest)

}  // namespace qv::test

#include "DraftingBarTest.moc"
