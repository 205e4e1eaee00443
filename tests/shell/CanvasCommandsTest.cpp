// The main window's canvas reaching the controller: drafting from clicks and typed sizes, selection shared
// with the tree, the canvas's own delete and mirror, and nudging with the arrow keys.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DraftingBar.h"
#include "canvas/gui/DrawingView.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "workspace/TreeItem.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

// Drives the main window's canvas with synthetic clicks and keys and checks what reaches the
// project, the undo history, the tree and the recorded alerts. Most tests build a
// CanvasCommandsShell, which starts a controller on a headless platform, draws a 20 by 20 square
// and a circle of diameter 20, shows the window and pins the camera, so that world coordinates can
// be turned into mouse positions. The two assign tests load a layered project from a temporary
// folder instead. Selection is checked twice, in the view's state and in the tree's rows, because
// the controller has to keep both in step.
struct CanvasCommandsShell {
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    std::string square, circle;

    // The steps depend on each other: start() gives the session its project, mutate() needs that
    // project, and the window has to be exposed before mouse and key events or grabbed pictures
    // mean anything.
    CanvasCommandsShell() {
        controller.start({"quorvane"});
        // The ids are written back from inside the edit, so the tests can name the shapes without
        // assuming how ids are given out. This is also the first undo step, and later undoName()
        // checks look at the steps that follow it.
        QVERIFY(controller.session().mutate("Rysunek", [this](Project& p) {
            square = p.addRect(V(0, 0), 20, 20);
            circle = p.addCircle(V(100, 100), 20);
        }));
        controller.window()->resize(1200, 800);
        controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        // Assigned after the window is up, so whatever view the start left behind is replaced and
        // at() gives the same positions in each test.
        view().state().camera = ViewportCamera{};  // scale 2, origin (60, 60)
        view().update();
    }
    DrawingView& view() { return *controller.drawingView(); }
    Project& project() { return *controller.session().project(); }
    // World point to view point to widget point, then rounded to a whole pixel. It reads the
    // camera at the moment of the call, so a position has to be worked out again if the camera
    // changes.
    QPoint at(double x, double y) { return view().toWidget(view().state().screen(V(x, y))).toPoint(); }
    void click(double x, double y, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(&view(), Qt::LeftButton, modifiers, at(x, y));
    }
    // Rows that carry no shape, such as a layer row, are passed over. The ids come in the order in
    // which the tree returns its rows, and an empty result means that no object row is selected.
    std::vector<std::string> treeShapes() {
        std::vector<std::string> ids;
        for (const TreeItem* row : controller.projectTree()->tree().selectedRows())
            if (row->shape) ids.push_back(row->shape->id());
        return ids;
    }
};

// Layer "A" with six objects (1 … 6), layer "B" with circle 7, and a profile on object 1.
std::string layeredProject() {
    std::string objects;
    // The centres run along y = 0 at x = 20, 40 … 120, so i = 3 gives id 3 at "60,0,0". With a
    // diameter of 10 the circles stay 10 apart and never touch.
    for (int i = 1; i <= 6; ++i) {
        const std::string x = std::to_string(i * 20);
        objects += "<circle id=\"" + std::to_string(i) + "\" c=\"" + x + ",0,0\" d=\"10\"><mat m=\"Identity\"/></circle>";
    }
    // The profile already refers to object 1, which layer "A" holds too. An assignment of the
    // whole layer therefore also meets a reference that the operation has already.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" units=\"Millimeters\"><layers>"
           "<layer name=\"A\"><objects>" + objects + "</objects></layer><layer name=\"B\"><objects>"
           "<circle id=\"7\" c=\"0,50,0\" d=\"10\"><mat m=\"Identity\"/></circle></objects></layer></layers>"
           "<parts><part Name=\"P\"><machineops><profile><Name>Obrys</Name><primitive><prim>1</prim></primitive>"
           "</profile></machineops></part></parts></CADFile>\n";
}

}  // namespace

class CanvasCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function. The settings are shared by the whole process,
    // so a document path remembered by one test would otherwise still be there when the next
    // controller starts.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void clickSelectsInTheTreeToo() {
        CanvasCommandsShell shell;
        shell.click(0, 10);  // on the square's left edge
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
        QCOMPARE(shell.treeShapes(), std::vector<std::string>{shell.square});
        // The circle's centre is at x = 100 and its radius is 10, so its left quadrant is at x =
        // 90. Shift keeps the square selected and adds the circle.
        shell.click(90, 100, Qt::ShiftModifier);  // the circle's left quadrant (diameter 20)
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square, shell.circle}));
        // The set above says only which shapes are selected. This check pins the order too: the
        // shape clicked first comes first.
        QCOMPARE(shell.controller.selectionOrder(), (std::vector<std::string>{shell.square, shell.circle}));
    }

    void circleFromAClickAndATypedDiameter() {
        CanvasCommandsShell shell;
        // The tool letters are handled by the canvas, so it takes the focus before the key is
        // sent.
        shell.view().setFocus();
        QTest::keyClick(&shell.view(), Qt::Key_C);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::circle);
        const size_t before = shell.project().shapes().size();
        // The click sets the centre and the move then gives the draft a size to show: from (10,
        // 10) to (13, 14) is 3 across and 4 along y, a distance of 5. The size is then typed
        // rather than clicked.
        shell.click(10, 10);
        QTest::mouseMove(&shell.view(), shell.at(13, 14));
        QLineEdit* field = shell.controller.draftingBar()->typedFieldA();
        // Polled, because the focus may reach the field only after the event loop has run.
        QTRY_VERIFY(field->hasFocus());
        // The field can already show the size under the pointer. Selecting it all makes the typed
        // 25 replace that text instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("25"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(shell.project().shapes().size(), before + 1);
        // The new shape is looked up at the end of the list. The reference is good only while the
        // project is not edited, and nothing below edits it.
        const Shape& made = shell.project().shapes().back();
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Narysuj okrąg"));
        // The finished circle becomes the whole selection, on the canvas and in the tree.
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{made.id()}));
        QCOMPARE(shell.treeShapes(), std::vector<std::string>{made.id()});
    }

    void canvasMenuMirrorsAndDeletesTheCanvasSelection() {
        CanvasCommandsShell shell;
        shell.click(0, 10);
        // menuFor() takes a view point, so the position goes through screen() only, without the
        // widget conversion and rounding that at() adds for mouse events. The returned pointer
        // owns the menu, and its actions live no longer than it does.
        std::unique_ptr<QMenu> menu = shell.view().menuFor(shell.view().state().screen(V(0, 10)));
        QVERIFY(menu);
        // Captures the menu pointer by reference, so after the menu is built again the same lambda
        // searches the new one. It matches the start of a title and gives a null pointer when no
        // entry fits, which is why both uses check the result before triggering.
        const auto entry = [&](const char* title) -> QAction* {
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QString::fromUtf8(title))) return action;
            return nullptr;
        };
        QAction* flip = entry("Odbij lustrzanie: lewo");
        QVERIFY(flip && flip->isEnabled());
        flip->trigger();
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Odbicie lustrzane"));
        // Mirroring keeps the id, so the square is still what the canvas shows as selected.
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
        // A tree row of the circle is selected, then the canvas selects the square again: the canvas's
        // delete lets the tree rows go and deletes what the canvas shows selected.
        shell.controller.selectShape(shell.circle);
        // Written straight into the view's state, past the controller, so that the canvas names
        // the square while the tree still has the circle's row. Only with the two apart can the
        // test tell which of them the delete follows.
        shell.view().state().selected = {shell.square};
        // Built again because the selection has changed since the first menu. The old menu is
        // destroyed here together with the action that flip points to.
        menu = shell.view().menuFor(shell.view().state().screen(V(0, 10)));
        QAction* remove = entry("Usuń zaznaczone obiekty / operacje");
        QVERIFY(remove && remove->isEnabled());
        remove->trigger();
        // shape() gives a null pointer for an id that is gone. The circle has to survive, as it
        // was selected in the tree only.
        QCOMPARE(shell.project().shape(shell.square), nullptr);
        QVERIFY(shell.project().shape(shell.circle) != nullptr);
        QVERIFY(shell.view().state().selected.empty());
    }

    void trimKeyPreviewsAndDeletesAnUncrossedShapeAndItsSelection() {
        CanvasCommandsShell shell;
        // The titles hold Polish letters and a middle dot, so they are read as UTF-8. They have to
        // match the menu text in full, including the shortcut letter after the dot.
        for (const char* title : {"Utnij · T", "Wydłuż · E", "Połącz · J (otwarte obiekty w jeden kontur)",
                                  "Odsunięcie… · O"}) {
            QAction* action = shell.controller.action(QStringLiteral("Rysowanie"), QString::fromUtf8(title));
            QVERIFY2(action && action->isEnabled(), title);
        }
        shell.click(0, 10);
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
        shell.view().setFocus();
        QTest::keyClick(&shell.view(), Qt::Key_T);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::trim);
        // Hovering the square's left edge dashes the whole square in red; beside it nothing is red.
        const auto redPixels = [&shell] {
            // Grabbing renders the widget afresh, so the picture shows the hover state left by the
            // last mouse move.
            const QImage image = shell.view().grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Adds 1 for a strongly red pixel and 0 otherwise. Red has to be above 240
                    // with green below 90 and blue below 80, so a pixel of (250, 60, 50) counts
                    // while a half-blended (200, 60, 50) does not.
                    count += c.red() > 240 && c.green() < 90 && c.blue() < 80;
                }
            return count;
        };
        // A point away from both shapes gives the baseline. Red that is on the canvas anyway is in
        // both counts and drops out of the difference.
        QTest::mouseMove(&shell.view(), shell.at(60, -40));
        const int before = redPixels();
        QTest::mouseMove(&shell.view(), shell.at(0, 10));
        const int after = redPixels();
        // The outline is four sides of 20 units, 160 view points at scale 2, while a single side
        // is only 40. The limit of 150 is meant for the whole square, not just the hovered edge.
        QVERIFY2(after - before > 150, qPrintable(QStringLiteral("%1 → %2").arg(before).arg(after)));
        shell.view().grab().save(QStringLiteral("canvas-trim-preview.png"));
        // Nothing crosses the square, so there is no cut point to trim back to and the whole shape
        // goes.
        shell.click(0, 10);
        QCOMPARE(shell.project().shape(shell.square), nullptr);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Utnij"));
        QCOMPARE(shell.view().state().draft.mode, DraftMode::trim);
        // The deleted square's id is free again: the tree's rebuild drops it from the canvas selection, so
        // the next new object does not come in selected.
        QVERIFY(shell.view().state().selected.empty());
        // Adds a shape straight after the delete, when the freed id can be handed out again. An id
        // left over in the canvas selection would make this rectangle appear selected.
        QVERIFY(shell.controller.session().mutate("Prostokąt", [](Project& p) { p.addRect(V(0, 200), 5, 5); }));
        QVERIFY(shell.view().state().selected.empty());
        // A refused extend is rolled back and shown; the tool stays on for the next click.
        QTest::keyClick(&shell.view(), Qt::Key_E);
        // The circle is closed and has no end to extend, so the click is answered with an alert
        // that names its id.
        shell.click(90, 100);
        QCOMPARE(shell.platform.alerts.shown.back().informative,
                 "Wydłuż działa na otwartych liniach i łukach — #" + shell.circle + " jest zamknięty.");
        QCOMPARE(shell.view().state().draft.mode, DraftMode::extend);
    }

    void filletFieldOpensBesideTheClickedCornerAndRoundsIt() {
        CanvasCommandsShell shell;
        // Without a stored radius the field opens with its default, the "2" expected below. A
        // value left by an earlier run would change that.
        Settings::shared().remove("sketch.filletRadius");
        std::string rect;
        // Lies over the lower half of the square. Its vertices 0 and 1 coincide with corners of
        // the square, but (20, 10) and (0, 10) are corners of this rectangle alone, so clicks
        // there can mean no other shape.
        QVERIFY(shell.controller.session().mutate("Prostokąt", [&](Project& p) { rect = p.addRect(V(0, 0), 20, 10); }));
        QAction* menu = shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Zaokrąglenie · F"));
        QVERIFY(menu && menu->isEnabled());
        shell.view().setFocus();
        QTest::keyClick(&shell.view(), Qt::Key_F);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::fillet);
        // Looked up by name at each call, as the field is created and destroyed as the test goes
        // on. A null result means closed. The checks for that poll, so the field may also go on a
        // later turn of the event loop.
        const auto field = [&shell] { return shell.view().findChild<QLineEdit*>(QStringLiteral("filletRadiusField")); };
        const auto alerts = [&shell] { return shell.platform.alerts.shown.size(); };
        // A click 6 across and 7 down from vertex 2 (20, 10), within 10 view points, opens the field beside it.
        const QPoint corner = shell.at(20, 10);
        QTest::mouseMove(&shell.view(), corner + QPoint(6, 7));
        // The distance is the root of 6² + 7² = 85, about 9.2, just inside the limit of 10.
        QTest::mouseClick(&shell.view(), Qt::LeftButton, {}, corner + QPoint(6, 7));
        QVERIFY(field());
        QCOMPARE(field()->text(), QStringLiteral("2"));
        // Placed from the corner, not from the click: 12 to the right of it, with the 22 high
        // field ending 8 above it.
        QCOMPARE(field()->geometry(), QRect(corner.x() + 12, corner.y() - 8 - 22, 90, 22));
        QVERIFY(field()->alignment() & Qt::AlignRight);
        QTRY_VERIFY(field()->hasFocus());
        shell.view().grab().save(QStringLiteral("canvas-fillet-field.png"));
        // Typed without selecting first, so the text has to replace the "2" that the field opened
        // with. The leading R, the space and the decimal comma are all accepted, and the result is
        // 2.5.
        QTest::keyClicks(field(), QStringLiteral("R 2,5"));
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_VERIFY(!field());
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Zaokrąglenie R2,5"));
        QCOMPARE(Settings::shared().number("sketch.filletRadius"), std::optional<double>(2.5));
        // Rounding replaces one corner with the two ends of the arc, so four vertices become five.
        // Old vertex 3 moves to index 4, the corner used next.
        QCOMPARE(shell.project().shape(rect)->vertices().size(), size_t(5));
        QCOMPARE(shell.view().state().draft.mode, DraftMode::fillet);
        // The canvas has the focus again, so the tool letters keep working once the field is gone.
        QVERIFY(shell.view().hasFocus());

        // Corner 4 (0, 10) takes at most R10: 12 is refused with it, the document as it was, the tool on.
        const std::string bytes = shell.project().data();
        shell.click(0, 10);
        // The field now opens with the radius used last. The sides at this corner are 10 and 20 −
        // 2.5 = 17.5 long, and at a right angle a fillet of radius r takes r from each, so the
        // shorter side sets the limit of R10.
        QCOMPARE(field()->text(), QStringLiteral("2,5"));
        QTest::keyClicks(field(), QStringLiteral("12"));
        const size_t shown = alerts();
        QTest::keyClick(field(), Qt::Key_Return);
        QCOMPARE(alerts(), shown + 1);
        QCOMPARE(shell.platform.alerts.shown.back().informative,
                 std::string("Promień za duży dla tego narożnika. Największy możliwy: R10."));
        QCOMPARE(shell.project().data(), bytes);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Zaokrąglenie R2,5"));
        QCOMPARE(shell.view().state().draft.mode, DraftMode::fillet);

        // Esc closes the field without an edit; a click on the canvas commits it; another tool closes it.
        shell.click(0, 10);
        QVERIFY(field());
        QTest::keyClick(field(), Qt::Key_Escape);
        QTRY_VERIFY(!field());
        QCOMPARE(shell.project().data(), bytes);
        QCOMPARE(shell.view().state().draft.mode, DraftMode::fillet);
        shell.click(0, 10);
        QTest::keyClicks(field(), QStringLiteral("1"));
        // This point is far from every corner, so the click opens no new field and only commits
        // the open one. Another corner becomes two vertices, which makes six.
        shell.click(60, 60);
        QTRY_VERIFY(!field());
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Zaokrąglenie R1"));
        QCOMPARE(shell.project().shape(rect)->vertices().size(), size_t(6));
        shell.click(0, 0.5);  // vertex 0, shared with the square, which comes first
        QVERIFY(field());
        // Both shapes have a vertex at (0, 0). The field's target tells which of them was picked.
        QCOMPARE(shell.view().state().dimEditorTarget->id, shell.square);
        QVERIFY(shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Utnij · T"))->isEnabled());
        shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Utnij · T"))->trigger();
        QTRY_VERIFY(!field());
        QCOMPARE(shell.view().state().draft.mode, DraftMode::trim);
        // The last step is still the R1 fillet: changing the tool closed the field without
        // rounding the square's corner.
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Zaokrąglenie R1"));
    }

    // A layer row selected together with an object row of another layer gives every object of the layer
    // and the object.
    void assignTakesEveryObjectOfASelectedLayerRow() {
        TempFolder folder;
        writeAll(folder / "Warstwy.cb", layeredProject());
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        // The path after the program name makes start() open this document.
        controller.start({"quorvane", (folder / "Warstwy.cb").string()});
        ProjectTree& tree = controller.projectTree()->tree();
        // The first root's children are the layers in file order, and a layer's children are its
        // objects. The raw pointers belong to the tree and are used only before the assignment
        // changes the project.
        const TreeItem* layerA = tree.roots()[0]->children.at(0).get();
        const TreeItem* circle = tree.roots()[0]->children.at(1)->children.at(0).get();
        QCOMPARE(circle->shape->id(), std::string("7"));
        tree.setSelection({layerA, circle}, circle);
        std::string informative;
        // Stands in for the dialog, so nothing modal opens. It keeps the text that would be shown
        // and answers 0, the index of the project's only operation.
        controller.drafting()->hooks.chooseOperation = [&](const std::string& text, const std::vector<std::string>&,
                                                           int) -> std::optional<int> {
            informative = text;
            return 0;
        };
        QAction* assign = controller.action(QStringLiteral("Obróbka skrawaniem"), QStringLiteral("Przypisz zaznaczoną geometrię…"));
        QVERIFY(assign && assign->isEnabled());
        assign->trigger();
        // Six objects from the layer row and one from the object row. Counting rows would give 2.
        QVERIFY2(informative.starts_with("7 obiektów"), informative.c_str());
        // Object 1 was referred to before the assignment and still appears just once.
        QCOMPARE(controller.session().project()->operations().at(0).refs(),
                 (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    }

    // The assign dialog as it opens: the operation pop-up stands under the informative text, above the
    // "Przypisz" and "Anuluj" buttons, and its choice is the answer.
    void assignDialogListAboveButtons() {
        TempFolder folder;
        writeAll(folder / "Warstwy.cb", layeredProject());
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane", (folder / "Warstwy.cb").string()});
        // Queued before the dialog is opened, because chooseOperation() blocks until it is closed.
        // The timer fires inside the dialog's own event loop, where the box can be found and
        // operated.
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            auto* choice = box->findChild<QComboBox*>(QStringLiteral("operationChoice"));
            auto* buttons = box->findChild<QDialogButtonBox*>();
            QVERIFY(choice && buttons);
            QVERIFY(choice->isVisible());
            QVERIFY(choice->geometry().bottom() < buttons->y());
            QVERIFY(choice->geometry().right() < box->width());
            QVERIFY(box->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/assign-geometry.png")));
            // The call below preselects index 0. Choosing the other entry shows that the answer
            // comes from the pop-up and is not the preset handed back.
            choice->setCurrentIndex(1);
            // Found by role, so the test does not depend on the caption or on the button order of
            // the platform.
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->click();
        });
        const std::optional<int> chosen =
            controller.drafting()->hooks.chooseOperation("7 obiektów do operacji:", {"Obrys", "Kieszeń"}, 0);
        QCOMPARE(chosen, std::optional<int>(1));
    }

    // Refused sketch edits (a join of one object, an offset that swallows the contour) are shown, and the
    // canvas and the tree keep what was selected.
    void refusedSketchEditsKeepTheSelection() {
        CanvasCommandsShell shell;
        shell.click(0, 10);
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
        // Each refusal has to add exactly one alert with the given text and leave both selections
        // on the square.
        const auto refused = [&shell](const char* title, const std::string& message) {
            const size_t shown = shell.platform.alerts.shown.size();
            shell.controller.action(QStringLiteral("Rysowanie"), QString::fromUtf8(title))->trigger();
            QCOMPARE(shell.platform.alerts.shown.size(), shown + 1);
            QCOMPARE(shell.platform.alerts.shown.back().informative, message);
            QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
            QCOMPARE(shell.treeShapes(), std::vector<std::string>{shell.square});
        };
        refused("Połącz · J (otwarte obiekty w jeden kontur)", "Zaznacz co najmniej dwa otwarte obiekty do połączenia.");
        // The scripted answer for the offset form, set before the command runs because the form is
        // answered during the trigger. The square reaches only 10 from its centre to each side, so
        // going 15 inwards leaves no contour.
        shell.platform.form.answers = {std::vector<std::string>{"-15"}};
        refused("Odsunięcie… · O", "Odsunięcie #" + shell.square + " o -15 mm likwiduje kontur.");
        // Still the square and the circle: neither refused command left a shape behind.
        QCOMPARE(shell.project().shapes().size(), size_t(2));
    }

    void arrowsNudgeTheSelectionAsOneStep() {
        CanvasCommandsShell shell;
        shell.click(0, 10);
        shell.view().setFocus();
        // The left bound is taken before the key. The check below asks only for a move to the
        // right, so it does not depend on the step size that Shift selects.
        const double x = qv::bounds(shell.project(), {shell.square}).lo.x;
        QTest::keyClick(&shell.view(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Przesuń o krok"));
        QVERIFY(qv::bounds(shell.project(), {shell.square}).lo.x > x);
        QCOMPARE(shell.view().state().selected, (ShapeIDSet{shell.square}));
    }
};

QV_GUI_TEST(CanvasCommandsTest)

}  // namespace qv::test


#include "CanvasCommandsTest.moc"
