// The project tree as a user meets it in the main window: its rows and icons, clicks shared with the
// canvas, the Delete keys, the CAM context menu, drops, and a screenshot with the menu open.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSplitter>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/gui/DrawingView.h"
#include "platform/qt/LocTranslator.h"
#include "platform//Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

// Two layers (the second hidden), two parts, operations of every kind, one of them disabled.
const std::string kProject =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Kontur\" color=\"255, 0, 0\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "<circle id=\"2\" c=\"30,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "<circle id=\"3\" c=\"90,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "<pline id=\"4\"><mat m=\"Identity\"/><pts><p>10,10,0</p><p>40,20,0</p></pts></pline>"
    "</objects></layer><layer name=\"Grawer\" color=\"30,140,60\"><objects>"
    "<text id=\"5\"><mat m=\"Identity\"/></text></objects></layer>"
    "<layer name=\"Pomocnicza\" visible=\"false\"><objects/></layer></layers>"
    "<parts><part Name=\"Płyta\"><machineops>"
    "<profile><Name>Profil 1</Name><primitive><prim>1</prim></primitive></profile>"
    "<pocket><Name>Kieszeń</Name><primitive><prim>2</prim><prim>3</prim></primitive></pocket>"
    "<drill><Name>Wiercenie</Name><Enabled>false</Enabled><primitive><prim>3</prim></primitive></drill>"
    "</machineops></part><part Name=\"Napis\"><machineops>"
    "<engrave><Name>Grawerowanie</Name><primitive><prim>5</prim></primitive></engrave>"
    "</machineops></part></parts></CADFile>\n";

// Runs the whole application for one test: it writes the project to a temporary folder, starts a
// controller on it and reaches tree, canvas and session through that controller. The member order
// matters. Members are destroyed in reverse, so the controller goes first, while the platform
// services it was built from and the folder holding its document still exist.
struct ProjectTreeViewShell {
    TempFolder folder;
    HeadlessPlatform platform;
    std::unique_ptr<AppController> controller;
    ProjectTreeViewShell() {
        writeAll(folder / "Płyta.cb", kProject);
        controller = std::make_unique<AppController>(platform.services());
        // The arguments follow the command line layout, program name first and then the document.
        // The document has to be on disk by now, which is why it is written before the controller
        // is made.
        controller->start({"quorvane", (folder / "Płyta.cb").string()});
    }
    TreeController& tree() { return *controller->projectTree(); }
    TreeOutlineView* view() { return tree().view(); }
    ProjectTreeModel& model() { return tree().model(); }
    Project& project() { return *controller->session().project(); }
    // This is a reference to the canvas's own selection, so it has to be read again after each
    // action. It says what is selected but not in which order; selectionOrder() is used for that.
    const ShapeIDSet& canvas() { return controller->drawingView()->state().selected; }
    QModelIndex root(int i) { return model().index(i, 0); }
    // Finds a row by position: rootIndex 0 is the layers branch and 1 the machining branch.
    // Without j the result is the layer or part row, with j a row inside it, so child(1, 0, 1) is
    // Kieszeń. Indexes are looked up on every call because a QModelIndex must not be kept across a
    // change of the model.
    QModelIndex child(int rootIndex, int i, int j = -1) {
        const QModelIndex group = model().index(i, 0, root(rootIndex));
        return j < 0 ? group : model().index(j, 0, group);
    }
    QModelIndex layer(int i) { return child(0, i); }
    QModelIndex part(int i) { return child(1, i); }
    // The number i counts within part p, while project().operations() is one list over all parts.
    // The first part holds three operations, so operation(1, 0) is operations()[3].
    QModelIndex operation(int p, int i) { return child(1, p, i); }
    // Scrolls before measuring, because visualRect is in viewport coordinates and the centre of a
    // row scrolled out of view would lie outside the viewport that receives the click.
    void click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = {}) {
        view()->scrollTo(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, view()->visualRect(index).center());
    }
    // Sends the context menu event straight to the viewport, with the same point in local and
    // global coordinates. sendEvent returns only after the handlers have run, so the menu can be
    // asked for at once. The result can be null or a menu that is not visible, so callers must
    // check it.
    QMenu* rightClick(const QModelIndex& index) {
        view()->scrollTo(index);
        const QPoint at = view()->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &event);
        return view()->openMenu();
    }
    // Lists the names in project order across all parts, so one comparison catches a lost
    // operation as well as a wrong order.
    std::vector<std::string> operationNames() {
        std::vector<std::string> names;
        for (const Operation& operation : project().operations()) names.push_back(operation.name());
        return names;
    }
};

}  // namespace

class ProjectTreeViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function. The settings object is shared and outlives
    // each shell, so a document path remembered by one test would otherwise still be there when
    // the next one starts.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void rowsAndSettings() {
        ProjectTreeViewShell shell;
        TreeOutlineView* view = shell.view();
        QVERIFY(view->isHeaderHidden());
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(view->header()->defaultSectionSize(), 280);
        QCOMPARE(shell.model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Rysunek"));
        QCOMPARE(shell.model().rowCount(), 2);
        QCOMPARE(shell.root(0).data().toString(), QStringLiteral("Warstwy"));
        QCOMPARE(shell.root(1).data().toString(), QStringLiteral("Obróbka skrawaniem"));
        // The hollow circle comes from visible="false" in the project; a visible layer has a
        // filled one.
        QCOMPARE(shell.layer(2).data().toString(), QStringLiteral("○ Pomocnicza"));
        // The starting pattern is both branches and the parts open, the layers closed. The second
        // half of this test reverses it for one layer and one part.
        QVERIFY(view->isExpanded(shell.root(0)) && view->isExpanded(shell.root(1)));
        QVERIFY(!view->isExpanded(shell.layer(0)));
        QVERIFY(view->isExpanded(shell.part(0)) && view->isExpanded(shell.part(1)));
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        QCOMPARE(view->visualRect(shell.root(0)).height(), 22);
        // The tree sits in the left pane of the main split view.
        QVERIFY(shell.controller->mainSplit()->widget(0)->isAncestorOf(view));

        // What the user opened or closed stays so after an edit, its undo and redo.
        view->expand(shell.layer(0));
        // Both rows now differ from their starting state, so a tree that fell back to its defaults
        // after an edit would fail on either of them.
        view->collapse(shell.part(0));
        // Asks for fresh indexes on each call, so the same check works after the edit, the undo
        // and the redo.
        const auto userPattern = [&] { return view->isExpanded(shell.layer(0)) && !view->isExpanded(shell.part(0)); };
        QVERIFY(shell.controller->session().mutate("x", [](Project& p) { p.move({"1"}, 1, 0); }));
        QVERIFY(userPattern());
        shell.controller->session().undo();
        QVERIFY(userPattern());
        shell.controller->session().redo();
        QVERIFY(userPattern());
    }

    // Compares rendered pixels, since an icon does not tell which drawing or colour it was made
    // from.
    void iconsAreTintedAndFallBack() {
        const QImage red = treeSymbol("square.3.layers.3d", QColor(255, 0, 0)).pixmap(16, 16).toImage();
        bool anyRed = false;
        for (int y = 0; y < red.height(); ++y)
            for (int x = 0; x < red.width(); ++x) {
                const QColor pixel = red.pixelColor(x, y);
                // The limits leave room for smoothed edges: faint pixels are skipped by the alpha
                // test, and a solid one must be nearly pure red. A pixel of 255, 0, 0 passes,
                // while an untinted black one fails on its red value.
                anyRed = anyRed || (pixel.alpha() > 100 && pixel.red() > 200 && pixel.green() < 40 && pixel.blue() < 40);
            }
        QVERIFY(anyRed);
        // An unknown name must give the question mark picture rather than an empty icon. The same
        // picture then serves as the reference below, where every listed symbol has to differ from
        // it, so a name without a drawing of its own is reported.
        const QImage missing = treeSymbol("no.such.symbol", Qt::black).pixmap(16, 16).toImage();
        const QImage question = treeSymbol("questionmark.square", Qt::black).pixmap(16, 16).toImage();
        QCOMPARE(missing, question);
        for (const char* symbol : {"circle", "rectangle", "pentagon", "point.topleft.down.to.point.bottomright.curvepath",
                                   "square.fill.on.square", "smallcircle.filled.circle", "square.dashed", "signature",
                                   "gearshape", "shippingbox", "square.3.layers.3d", "gearshape.2",
                                   "square.3.layers.3d.down.right"})
            QVERIFY2(treeSymbol(symbol, Qt::black).pixmap(16, 16).toImage() != question, symbol);
    }

    // Follows the selection both ways, from tree rows to canvas shapes and back, and then through
    // an edit and its undo.
    void clicksSelectOnTheCanvas() {
        ProjectTreeViewShell shell;
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        shell.click(shell.layer(0));
        QCOMPARE(shell.canvas(), (ShapeIDSet{"1", "2", "3", "4"}));
        shell.click(shell.operation(0, 1));
        QCOMPARE(shell.canvas(), (ShapeIDSet{"2", "3"}));
        // A part row stands for no shapes, so clicking it must also clear the 2 and 3 left by the
        // pocket.
        shell.click(shell.part(0));
        QVERIFY(shell.canvas().empty());
        shell.click(shell.operation(0, 0));
        // Ctrl adds the second row, and the canvas shows the union: shape 1 from Profil 1 and
        // shape 5 from Grawerowanie. The session's single selected item is the operation clicked
        // last, number 3 in the project's list.
        shell.click(shell.operation(1, 0), Qt::ControlModifier);
        QCOMPARE(shell.canvas(), (ShapeIDSet{"1", "5"}));
        QVERIFY(shell.controller->session().selectedItem().operation == shell.project().operations()[3].node());

        // Selecting from the canvas side shows the rows.
        shell.controller->selectShape("3");
        // The second argument adds to the selection instead of replacing it. The shapes are picked
        // as 3 and then 2, against their order in the file, so the next check can tell picking
        // order from file order.
        shell.controller->selectShape("2", true);
        QCOMPARE(shell.controller->selectionOrder(), (std::vector<std::string>{"3", "2"}));
        // Layers start closed, so selecting a shape on the canvas has to open its layer for the
        // row to be seen.
        QVERIFY(shell.view()->isExpanded(shell.layer(0)));
        QCOMPARE(shell.view()->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(shell.canvas(), (ShapeIDSet{"2", "3"}));
        // Without a modifier the operation replaces the two shape rows, leaving one selected row.
        shell.controller->selectOperation(shell.project().operations()[1].node());
        QCOMPARE(shell.view()->selectionModel()->selectedRows(), QModelIndexList{shell.operation(0, 1)});

        // An edit reselects the operation; undo leaves nothing selected anywhere.
        QVERIFY(shell.controller->session().mutate("Zmiana parametru", [](Project& p) { p.move({"2"}, 1, 0); }));
        // The edit moves shape 2, which the pocket uses. The expected index is looked up after the
        // change, so this checks that the selection is on the row now showing the operation.
        QCOMPARE(shell.view()->selectionModel()->selectedRows(), QModelIndexList{shell.operation(0, 1)});
        QCOMPARE(shell.canvas(), (ShapeIDSet{"2", "3"}));
        shell.controller->undo();
        QVERIFY(shell.view()->selectionModel()->selectedRows().isEmpty());
        QVERIFY(shell.canvas().empty());
    }

    // Deletes operations one at a time by key and compares the remaining names after each step.
    // Row numbers shift as operations go, so later clicks use the positions left by earlier
    // deletions.
    void deleteKeys() {
        ProjectTreeViewShell shell;
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        shell.click(shell.operation(0, 1));
        // Ctrl and Alt are each tried with both keys, and all four presses must leave the four
        // operations alone. The selected row is one that the plain keys would delete.
        for (const Qt::KeyboardModifier blocked : {Qt::ControlModifier, Qt::AltModifier}) {
            QTest::keyClick(shell.view(), Qt::Key_Delete, blocked);
            QTest::keyClick(shell.view(), Qt::Key_Backspace, blocked);
        }
        QCOMPARE(shell.project().operations().size(), size_t(4));
        // Shift, unlike Ctrl and Alt, does not block the key.
        QTest::keyClick(shell.view(), Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(shell.operationNames(), (std::vector<std::string>{"Profil 1", "Wiercenie", "Grawerowanie"}));
        shell.click(shell.operation(1, 0));
        QTest::keyClick(shell.view(), Qt::Key_Delete);
        QCOMPARE(shell.operationNames(), (std::vector<std::string>{"Profil 1", "Wiercenie"}));
        // With Kieszeń gone, row 1 of the first part is Wiercenie.
        shell.click(shell.operation(0, 1));
        QTest::keyClick(shell.view(), Qt::Key_Backspace);
        QCOMPARE(shell.operationNames(), (std::vector<std::string>{"Profil 1"}));
        // The menu commands: help, and deleting.
        shell.controller->action(QStringLiteral("Pomoc"), QStringLiteral("Sterowanie i skróty"))->trigger();
        // The headless platform records alerts in a list, so the help text is checked as the
        // newest entry.
        QCOMPARE(shell.platform.alerts.shown.back().message, std::string("Quorvane — sterowanie"));
        // No operation uses shape 4, so this deletes a plain object through the same command that
        // also serves operations.
        shell.controller->selectShape("4");
        shell.controller->action(QStringLiteral("Edycja"), QStringLiteral("Usuń zaznaczone obiekty / operacje"))->trigger();
        QCOMPARE(shell.project().shape("4"), nullptr);
    }

    void switchesActOnTheSelectedRow() {
        ProjectTreeViewShell shell;
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        // A layer row: the menu's visibility switch hides that layer, and again shows it.
        shell.click(shell.layer(1));
        QAction* layerSwitch =
            shell.controller->action(QStringLiteral("Widok"), QStringLiteral("Przełącz widoczność wybranej warstwy"));
        QVERIFY(layerSwitch && layerSwitch->isEnabled());
        layerSwitch->trigger();
        QCOMPARE(shell.layer(1).data().toString(), QStringLiteral("○ Grawer"));
        // The row is clicked again so the second trigger acts on this layer whatever hiding it did
        // to the selection.
        shell.click(shell.layer(1));
        layerSwitch->trigger();
        QCOMPARE(shell.layer(1).data().toString(), QStringLiteral("● Grawer"));
        // An operation row: the tree menu's switch disables the pocket, one undo step brings it back.
        shell.click(shell.operation(0, 1));
        QMenu* menu = shell.rightClick(shell.operation(0, 1));
        QVERIFY(menu);
        // actions() returns a list by value, so it is kept in a variable; iterators taken from two
        // separate calls would belong to different lists.
        const QList<QAction*> actions = menu->actions();
        const auto toggle = std::find_if(actions.begin(), actions.end(), [](QAction* a) {
            return a->text() == uiText("Włącz / wyłącz operację");
        });
        QVERIFY(toggle != actions.end());
        (*toggle)->trigger();
        // The pocket has no Enabled entry in the project and the final check expects it enabled,
        // whereas the drill starts out disabled and would not show this change.
        QVERIFY(!shell.project().operations()[1].enabled());
        shell.controller->undo();
        QVERIFY(shell.project().operations()[1].enabled());
    }

    // Checks which rows are selected after a right click, and which commands the menu offers for
    // that selection.
    void contextMenu() {
        ProjectTreeViewShell shell;
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        shell.click(shell.operation(0, 1));
        shell.click(shell.operation(0, 2), Qt::ControlModifier);
        // Profil 1 is outside the two selected rows, so the right click must drop them and select
        // it alone before the menu is built.
        QMenu* menu = shell.rightClick(shell.operation(0, 0));
        QVERIFY(menu);
        QCOMPARE(shell.view()->selectionModel()->selectedRows(), QModelIndexList{shell.operation(0, 0)});
        const QList<QAction*> actions = menu->actions();
        // The separator counts as an action, so nine entries are eight commands and one separator.
        // Adding or moving a command changes this count and the positions checked below.
        QCOMPARE(actions.size(), 9);
        QCOMPARE(std::count_if(actions.begin(), actions.end(), [](QAction* a) { return a->isSeparator(); }), 1);
        QCOMPARE(actions[0]->text(), QStringLiteral("Generuj ścieżki tej operacji"));
        QCOMPARE(actions[7]->text(), QStringLiteral("Mostki: włącz"));
        QCOMPARE(actions[7]->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        // Commands this version does not have are disabled, never silent.
        for (QAction* action : actions)
            if (!action->isSeparator())
                QVERIFY2(action->isEnabled() == (action->text() == QStringLiteral("Generuj ścieżki tej operacji") ||
                                                 action->text() == QStringLiteral("G-kod tej operacji (podgląd i zapis)…") ||
                                                 action->text() == QStringLiteral("Symulacja 3D materiału tej operacji") ||
                                                 action->text() == QStringLiteral("Włącz / wyłącz operację") ||
                                                 action->text() == QStringLiteral("Kopiuj operację") ||
                                                 action->text() == QStringLiteral("Powiel z obróbką / rozmieść na arkuszu…") ||
                                                 action->text() == QStringLiteral("Mostki: włącz") ||
                                                 action->text() == QStringLiteral("Mostki mocujące…")),
                         qPrintable(action->text()));
        menu->close();

        // A right click on one of several selected rows keeps them all.
        shell.click(shell.operation(0, 1), Qt::ControlModifier);
        // Profil 1 and Kieszeń are both selected here, and the click lands on the second. The
        // selection has to stay at two rows for the menu to cover both.
        menu = shell.rightClick(shell.operation(0, 1));
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 8);
        QCOMPARE(shell.view()->selectionModel()->selectedRows().size(), 2);
        menu->close();

        QVERIFY(shell.rightClick(shell.part(1)));
        QCOMPARE(shell.view()->openMenu()->actions().size(), 4);
        shell.view()->openMenu()->close();
        // Layers get no CAM menu, but the click selects the row.
        QMenu* none = shell.rightClick(shell.layer(1));
        // openMenu() may give null or a menu closed earlier, and both are accepted; only a visible
        // menu would be wrong.
        QVERIFY(!none || !none->isVisible());
        QCOMPARE(shell.view()->selectionModel()->selectedRows(), QModelIndexList{shell.layer(1)});
        // A right click that changes the selection updates the canvas just as a left click does:
        // the layer Grawer holds only shape 5.
        QCOMPARE(shell.canvas(), (ShapeIDSet{"5"}));
    }

    void dropsComeOnlyFromThisTree() {
        ProjectTreeViewShell shell;
        shell.controller->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller->window()));
        // What a drag of the Kieszeń row and object 3 carries, in row order.
        shell.controller->selectShape("3");
        // Adds the operation through the selection model, because a plain click would drop the
        // shape row.
        shell.view()->selectionModel()->select(shell.operation(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QModelIndexList rows = shell.view()->selectionModel()->selectedRows();
        // mimeData hands the new object to the caller, so it is owned here.
        std::unique_ptr<QMimeData> data(shell.model().mimeData(rows));
        QVERIFY(data);
        // There is one line per dragged row, each ending in a newline: a shape goes by its id, an
        // operation by its number counted from zero, so Kieszeń is op:1.
        QCOMPARE(data->data(QStringLiteral("application/x-quorvane-tree-item")), QByteArray("shape:3\nop:1\n"));
        QVERIFY(!(shell.model().flags(shell.layer(0)) & Qt::ItemIsDragEnabled));
        QVERIFY(!(shell.model().flags(shell.part(0)) & Qt::ItemIsDragEnabled));
        QVERIFY(!(shell.model().flags(shell.root(1)) & Qt::ItemIsDragEnabled));
        // With no draggable row among those given, the model returns null rather than empty data.
        QVERIFY(!shell.model().mimeData({shell.layer(0), shell.part(0)}));

        // A drop from elsewhere (another window or program) is refused and changes nothing.
        QMimeData foreign;
        // The payload has the tree's own type and a valid form, so its content gives no ground for
        // refusal. What differs is the origin: no drag is running from this view, so the event has
        // no source widget.
        foreign.setData(QStringLiteral("application/x-quorvane-tree-item"), "op:0\n");
        const QPoint at = shell.view()->visualRect(shell.operation(0, 2)).center();
        // During a real drag Qt sends move events before the drop, so both stages are checked.
        QDragMoveEvent move(at, Qt::MoveAction, &foreign, Qt::LeftButton, {});
        QApplication::sendEvent(shell.view()->viewport(), &move);
        QVERIFY(!move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, &foreign, Qt::LeftButton, {});
        QApplication::sendEvent(shell.view()->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(shell.operationNames(), (std::vector<std::string>{"Profil 1", "Kieszeń", "Wiercenie", "Grawerowanie"}));

        // The model's own drop: Profil 1 between Wiercenie and the end, then undo in one step.
        QMimeData own;
        // These are the same bytes as in the refused drop, but given straight to the model, which
        // does not see where a drag began. Checking the origin is therefore left to the view.
        own.setData(QStringLiteral("application/x-quorvane-tree-item"), "op:0\n");
        QVERIFY(shell.model().canDropMimeData(&own, Qt::MoveAction, 3, 0, shell.part(0)));
        // In Qt, row -1 means a drop on the item itself instead of between its children, which
        // gives no position to insert at.
        QVERIFY(!shell.model().canDropMimeData(&own, Qt::MoveAction, -1, 0, shell.part(0)));
        // The target row counts the positions before the move. Profil 1 leaves row 0 of three and
        // goes in before row 3, the end, so the part reads Kieszeń, Wiercenie, Profil 1 and the
        // moved row ends at 2. Grawerowanie in the other part keeps its place.
        QVERIFY(shell.model().dropMimeData(&own, Qt::MoveAction, 3, 0, shell.part(0)));
        QCOMPARE(shell.operationNames(), (std::vector<std::string>{"Kieszeń", "Wiercenie", "Profil 1", "Grawerowanie"}));
        QCOMPARE(shell.view()->selectionModel()->selectedRows(), QModelIndexList{shell.operation(0, 2)});
        QCOMPARE(shell.controller->session().history().undoName(), std::string("Kolejność operacji"));
    }

    // Saves a picture of the window with the menu open. It fails if the menu does not appear or
    // the file cannot be written, but does not compare the image with a reference.
    void screenshotWithContextMenu() {
        ProjectTreeViewShell shell;
        QWidget* window = shell.controller->window();
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        shell.controller->selectShape("2");
        QMenu* menu = shell.rightClick(shell.operation(0, 0));
        QVERIFY(menu);
        // The menu must be on screen before it is grabbed and its position read.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QImage image = window->grab().toImage();
        {
            // The menu is a window of its own: drawn where it opened over the main window.
            QPainter painter(&image);
            // The menu's position is in screen coordinates, because it is a top-level window, and
            // has to be mapped into the main window. The painter's block ends before the save, so
            // painting on the image is finished by then.
            painter.drawPixmap(window->mapFromGlobal(menu->pos()), menu->grab());
        }
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/project-tree-menu.png")));
        menu->close();
    }
};

QV_GUI_TEST(ProjectTreeViewTest)

}  // namespace qv::test

#include "ProjectTreeViewTest.moc"
