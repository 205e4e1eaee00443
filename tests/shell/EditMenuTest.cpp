// The Edit and View menu commands on the main window: typed figures, the shape clipboard, select all, the
// view switches, and the desktop clipboard's own type.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMimeData>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDialogs.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

// Runs the main window's menu commands by their Polish titles against headless services and reads
// the outcome from the session, the canvas state, the project tree and the status line. Except for
// the desktop clipboard's test, every test builds its own EditMenuShell, which opens this drawing
// from a temporary folder, so ids and undo steps start afresh each time. The drawing holds shapes
// 1 and 2 on a visible layer and circle 3 on a hidden one, so the first shape a test adds gets id
// 4.
const std::string kEditMenuSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "<circle id=\"2\" c=\"30,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "</objects></layer><layer name=\"Ukryta\" color=\"200,60,60\" visible=\"false\"><objects>"
    "<circle id=\"3\" c=\"90,40,0\" d=\"20\"><mat m=\"Identity\"/></circle></objects></layer></layers>"
    "<parts/></CADFile>\n";

// The order of the members matters: the controller is built from the platform's services, so the
// platform must come before it and outlive it. The drawing is written before start(), which gets
// its path as the second argument.
struct EditMenuShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    EditMenuShell() {
        writeAll(folder / "Płyta.cb", kEditMenuSample);
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
    }
    DocumentSession& session() { return controller.session(); }
    // A reference to the view's live state: tests set a selection or a preview through it
    // directly, without a mouse and without an undo step.
    CanvasState& canvas() { return controller.drawingView()->state(); }
    // Looks the action up by menu and title, both UTF-8 literals, and triggers it only when it
    // exists and is enabled. QVERIFY2 returns from this helper alone, so after a failure here the
    // calling test still runs on.
    void trigger(const char* menu, const char* title) {
        QAction* action = controller.action(QString::fromUtf8(menu), QString::fromUtf8(title));
        QVERIFY2(action, title);
        QVERIFY2(action->isEnabled(), title);
        action->trigger();
    }
    std::set<std::string, std::less<>> ids(std::initializer_list<std::string> list) { return {list}; }
};

}  // namespace

class EditMenuTest : public QObject {
    Q_OBJECT

private slots:
    // Called by Qt Test before each test. The shared settings outlive a single test, so a document
    // path remembered by one must not reach the next.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void desktopClipboardCarriesShapesUnderTheirOwnType() {
        QtClipboard clipboard;
        QApplication::clipboard()->setText(QStringLiteral("<QuorvaneShapes/>"));
        QVERIFY(!clipboard.shapes());  // plain text is not a shape list
        // The "ł" checks that text outside ASCII comes back unchanged from the bytes stored under
        // the custom type.
        clipboard.setShapes("<QuorvaneShapes><circle id=\"ł\"/></QuorvaneShapes>");
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("application/x-quorvane-shapes")));
        QCOMPARE(clipboard.shapes(), std::optional<std::string>("<QuorvaneShapes><circle id=\"ł\"/></QuorvaneShapes>"));
        QApplication::clipboard()->clear();
        QVERIFY(!clipboard.shapes());
    }

    void menuItemsOfTheEditCommandsAreWired() {
        EditMenuShell shell;
        // Checked right after the drawing opens, before the test has selected or copied anything:
        // the commands must be enabled even then.
        for (const char* title : {"Dodaj prostokąt…", "Dodaj okrąg…", "Dodaj polilinię / łuki…", "Kopiuj geometrię…",
                                  "Obróć / skaluj / odbij…", "Przesuń zaznaczenie…", "Wytnij", "Wklej",
                                  "Zaznacz wszystko"})
            QVERIFY2(shell.controller.action(QStringLiteral("Edycja"), QString::fromUtf8(title))->isEnabled(), title);
        for (const char* title : {"Pokaż / ukryj niewidoczne warstwy", "Przełącz widoczność wybranej warstwy", "Usuń podgląd ścieżki"})
            QVERIFY2(shell.controller.action(QStringLiteral("Widok"), QString::fromUtf8(title))->isEnabled(), title);
        // Enabled even though the sample's parts element is empty and holds no operation.
        QVERIFY(shell.controller.action(QStringLiteral("Obróbka skrawaniem"), QStringLiteral("Włącz / wyłącz operację"))->isEnabled());
    }

    void typedRectangleEndsSelectedAsOneUndoStep() {
        EditMenuShell shell;
        // The answer is queued first because the form is answered while the command runs. Only one
        // is queued, so the move form further down finds none and counts as cancelled.
        shell.platform.form.answers.push_back(std::vector<std::string>{"0", "0", "60", "40"});
        shell.trigger("Edycja", "Dodaj prostokąt…");
        // Three shapes from the sample, the hidden circle included, plus the new rectangle.
        QCOMPARE(shell.session().project()->shapes().size(), size_t{4});
        QCOMPARE(shell.canvas().selected, shell.ids({"4"}));
        QCOMPARE(shell.session().history().undoName(), std::string("Dodaj prostokąt"));
        // The move form keeps the selection; a cancelled form changes nothing.
        shell.trigger("Edycja", "Przesuń zaznaczenie…");
        QCOMPARE(shell.platform.form.shown.size(), size_t{2});
        QCOMPARE(shell.platform.form.shown[1].title, std::string("Przesuń geometrię"));
        QCOMPARE(shell.canvas().selected, shell.ids({"4"}));
        // Still the rectangle's step on top: the cancelled move recorded nothing.
        QCOMPARE(shell.session().history().undoName(), std::string("Dodaj prostokąt"));
    }

    void copyPasteCutAndSelectAllThroughTheMenu() {
        EditMenuShell shell;
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        // The shortcut is sent as a real key press, so the window must be active and the canvas
        // must have the focus before Ctrl+A.
        QApplication::setActiveWindow(shell.controller.window());
        QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
        shell.controller.canvas()->setFocus();
        QTest::keyClick(shell.controller.window(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(shell.canvas().selected, shell.ids({"1", "2"}));  // the hidden layer's circle is left out
        shell.trigger("Edycja", "Kopiuj");
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Skopiowano 2 obiekty (Ctrl+V wkleja)."));
        QVERIFY(shell.platform.clipboard.shapes());
        shell.trigger("Edycja", "Wklej");
        // The copies of 1 and 2 get fresh ids and take over the selection, so the cut that follows
        // removes them and not the originals: 3 + 2 - 2 = 3 shapes.
        QCOMPARE(shell.canvas().selected, shell.ids({"4", "5"}));
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Wklejono 2 obiekty (przesunięte o 10 mm)."));
        QCOMPARE(shell.session().history().undoName(), std::string("Wklej"));
        shell.trigger("Edycja", "Wytnij");
        QVERIFY(shell.canvas().selected.empty());
        QCOMPARE(shell.session().project()->shapes().size(), size_t{3});
        shell.trigger("Edycja", "Wklej");
        // After a cut the paste goes back to where the shapes were, while after a copy it is
        // shifted by 10 mm to keep it off the originals.
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Wklejono 2 obiekty w to samo miejsce."));
        const QImage image = shell.controller.window()->grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/edit-paste.png")));
    }

    void transformFormAsShown() {
        EditMenuShell shell;
        shell.canvas().selected = {"1", "2"};
        shell.trigger("Edycja", "Obróć / skaluj / odbij…");  // the headless form is cancelled
        QCOMPARE(shell.platform.form.shown.size(), size_t{1});
        const FormRequest& request = shell.platform.form.shown[0];
        // The form is prefilled with the centre of the selection's bounds: the plate spans 0 to
        // 120 by 0 to 80 and the circle lies inside it, which gives 60 and 40.
        QCOMPARE(request.fields[0].text, std::string("60"));
        QCOMPARE(request.fields[1].text, std::string("40"));
        // Builds the desktop dialog from the request the headless form recorded, so the picture
        // shows the very fields the command asked for. It has no parent, hence the unique_ptr.
        std::unique_ptr<QDialog> form(QtInputForm::build(request, nullptr));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->grab().toImage().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/edit-transform-form.png")));
        QVERIFY(!shell.session().history().canUndo());
    }

    void viewSwitchesAreNoEdits() {
        EditMenuShell shell;
        shell.canvas().toolpath.push_back(Move{});
        // Hands the session an empty program as a finished run, so there is a generated result
        // without generating anything. The value from startCAMRun() is what finishCAMRun() takes
        // to accept it.
        QVERIFY(shell.session().finishCAMRun(shell.session().startCAMRun(), NCProgram{}));
        shell.trigger("Widok", "Pokaż / ukryj niewidoczne warstwy");
        QVERIFY(shell.canvas().showHidden);
        shell.trigger("Widok", "Usuń podgląd ścieżki");
        QVERIFY(shell.canvas().toolpath.empty());
        QVERIFY(shell.session().generated());  // the last program stays
        shell.trigger("Widok", "Pokaż / ukryj niewidoczne warstwy");
        QVERIFY(!shell.canvas().showHidden);
        QVERIFY(!shell.session().history().canUndo());
        QVERIFY(!shell.session().project()->changed());
    }

    void pasteSelectsTheCopyInTreeAndCanvasAndDeleteRemovesIt() {
        EditMenuShell shell;
        shell.controller.window()->resize(1100, 700);
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        shell.controller.selectShape("2");
        shell.trigger("Edycja", "Kopiuj");
        shell.trigger("Edycja", "Wklej");
        QCOMPARE(shell.canvas().selected, shell.ids({"4"}));
        TreeOutlineView* rows = shell.controller.projectTree()->view();
        const QModelIndexList selected = rows->selectionModel()->selectedRows();
        // Exactly one row: the copy replaces circle 2 in the tree's selection instead of joining
        // it.
        QCOMPARE(selected.size(), 1);
        const TreeItem* row = ProjectTreeModel::item(selected.front());
        // The shape pointer is checked before its id is read, since a row need not stand for a
        // shape.
        QVERIFY(row && row->shape);
        QCOMPARE(row->shape->id(), std::string("4"));
        const QImage image = shell.controller.window()->grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/edit-paste-selection.png")));
        // Delete in the tree takes the copy that both views show, not the original.
        rows->setFocus();
        QTest::keyClick(rows, Qt::Key_Delete);
        QVERIFY(!shell.session().project()->shape("4"));
        QVERIFY(shell.session().project()->shape("2"));
        QCOMPARE(shell.session().history().undoName(), std::string("Usuń zaznaczenie"));
    }

    void newProjectDropsTheCanvasSelection() {
        EditMenuShell shell;
        // Selection, preview and program are all put in place first, so the new project has
        // something of each to drop.
        shell.canvas().selected = {"1"};
        shell.canvas().toolpath.push_back(Move{});
        QVERIFY(shell.session().finishCAMRun(shell.session().startCAMRun(), NCProgram{}));
        shell.trigger("Plik", "Nowy projekt");
        QVERIFY(shell.canvas().selected.empty());
        QVERIFY(shell.canvas().toolpath.empty());
        // Unlike clearing the preview from the view menu, a new project drops the generated
        // program too.
        QVERIFY(!shell.session().generated());
        QCOMPARE(shell.session().windowTitle(), std::string("Nowy projekt — Quorvane 0.5"));
    }
};

QV_GUI_TEST(EditMenuTest)

}  // namespace qv::test

#include "EditMenuTest.moc"
