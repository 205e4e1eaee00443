// The main window as a user meets it: frame and sizes, the menu bar, shortcuts, launch, closing and
// quitting, saving under a Polish locale, and a screenshot of the window with a sample drawing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <clocale>
#include <filesystem>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/CanvasState.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Loc.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

// Drives the main window through an AppController on headless services, whose alerts, panels and
// main-thread queue the tests fill and read. AppControllerShell starts the controller with launch
// arguments; tests then trigger menu actions, press keys or click, and check the session's
// project, its history, the title and the status line. Answers to alerts and panels have to be set
// before the action that asks for them. A background load reaches the session only when the
// main-thread queue is drained. The sample drawing has three shapes and one operation, and several
// tests open it at launch.
const std::string kAppControllerSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "<circle id=\"2\" c=\"30,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "<circle id=\"3\" c=\"90,40,0\" d=\"20\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts><part Name=\"Część\"><machineops>"
    "<profile><Name>Profil 1</Name><primitive><prim>1</prim></primitive></profile>"
    "</machineops></part></parts></CADFile>\n";

// A controller on headless services with its window made.
struct AppControllerShell {
    // Has to stay above the controller: members are made in this order and destroyed in reverse,
    // so the services exist for the controller's whole life.
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    // With the program name alone the controller starts on a new project. Since start runs here,
    // anything that must be set before it needs a controller built by hand.
    explicit AppControllerShell(std::vector<std::string> arguments = {"quorvane"}) {
        controller.start(arguments);
    }
    DocumentSession& session() { return controller.session(); }
};

// Qt keeps the "[*]" placeholder of the edited mark in windowTitle() whether or not the window is
// modified, so it is dropped before comparing.
QString plainTitle(const QWidget* window) { return window->windowTitle().remove(QStringLiteral("[*]")); }

}  // namespace

// Qt Test runs each private slot as one test, apart from init, which it runs before every one of
// them. Since the Q_OBJECT class lives in a .cpp file, the moc output has to be included at the
// end of the file.
class AppControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Settings are shared by the whole process, so a document path remembered by one test would
    // still be there when the next one launches.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void frameSizesAndTitle() {
        HeadlessPlatform platform;
        // Built step by step instead of through the shell, so that the window can be seen before
        // launch gives it a project.
        AppController controller(platform.services());
        controller.makeMenu();
        controller.makeWindow();
        controller.update();
        // With no project yet the title is the bare program name; launch then turns it into the
        // name of a new project.
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("Quorvane"));
        controller.session().launch({"quorvane"});
        QCOMPARE(plainTitle(controller.window()), QStringLiteral("Nowy projekt — Quorvane 0.5"));
        QVERIFY(!controller.window()->isWindowModified());
        QCOMPARE(controller.status()->text(),
                 QStringLiteral("0 obiektów  ·  0 operacji  ·  Zapisano / oryginał  ·  mm  ·  CAM: Quorvane (plik + biblioteka)"));
        controller.window()->show();
        // Layout sizes are final only once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        QCOMPARE(controller.window()->centralWidget()->width(), 1440);
        QCOMPARE(controller.window()->centralWidget()->height(), 900);
        QCOMPARE(controller.mainSplit()->sizes().front(), 360);
        QCOMPARE(controller.status()->height(), 18);
        // The rows of the window, top to bottom, at their distances and without overlaps.
        auto rect = [&](const char* name) {
            // Geometry is relative to the parent widget. A name that is not found gives an empty
            // rectangle, so the comparisons below fail instead of following a null pointer.
            QWidget* widget = controller.window()->centralWidget()->findChild<QWidget*>(QString::fromUtf8(name));
            return widget ? widget->geometry() : QRect();
        };
        const QRect toolbar = rect("iconToolbar"), draft = rect("draftBar"), line = rect("separator"),
                    split = rect("mainSplit"), status = rect("status");
        QCOMPARE(toolbar.top(), 8);
        QCOMPARE(toolbar.left(), 10);
        QCOMPARE(toolbar.height(), 58);  // two rows of 28-high groups, 2 apart
        // QRect::bottom() is the last row inside, so +1 is the first row below it and 6 is the
        // gap. With the toolbar at 8 and 58 high, bottom is 65 and the draft bar starts at 72.
        QCOMPARE(draft.top(), toolbar.bottom() + 1 + 6);
        QCOMPARE(draft.height(), 26);
        QCOMPARE(line.top(), draft.bottom() + 1 + 6);
        QCOMPARE(split.top(), line.bottom() + 1);
        // Worked from below: the status line is 18 high and ends at 893, so it starts at 876 and
        // the split has to end at 869.
        QCOMPARE(status.top(), split.bottom() + 1 + 6);
        QCOMPARE(status.left(), 12);
        // The last column inside a 12 margin on a width of 1440, that is 1427.
        QCOMPARE(status.right(), 1440 - 12 - 1);
        QCOMPARE(status.bottom(), 900 - 6 - 1);
        // The window does not shrink below 1100 x 650, and the canvas stays at least 420 wide.
        controller.window()->resize(800, 400);
        // The resize asked for 800 x 400; the minimum size overrides it.
        QVERIFY(controller.window()->centralWidget()->width() >= 1100);
        QVERIFY(controller.window()->centralWidget()->height() >= 650);
        // Asks for a canvas of about 100; the splitter has to hold it at its minimum instead.
        controller.mainSplit()->setSizes({1500, 100});
        QVERIFY(controller.canvas()->width() >= 420);
        QCOMPARE(controller.canvas()->accessibleName(), QStringLiteral("Rysunek CAD"));
        // An edit shows the edited mark.
        QVERIFY(controller.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        // The mark and the status text follow the mutation at once, with no call to update() here.
        QVERIFY(controller.window()->isWindowModified());
        QVERIFY(controller.status()->text().contains(QStringLiteral("Niezapisane zmiany")));
    }

    void menuBar() {
        AppControllerShell shell;
        QStringList titles;
        for (QAction* menu : shell.controller.menuBar()->actions()) titles << menu->text();
        QCOMPARE(titles, (QStringList{"Quorvane", "Plik", "Widok", "Edycja", "Rysowanie", "Obróbka skrawaniem",
                                      "Narzędzia", "Pomoc"}));
        struct Count {
            const char* menu;
            // Separators are actions as well, so items includes them: 19 with 4 separators means
            // 15 entries to choose from.
            int items, separators;
        };
        for (const Count& c : {Count{"Quorvane", 5, 2}, Count{"Plik", 19, 4}, Count{"Widok", 17, 2}, Count{"Edycja", 17, 2},
                               Count{"Rysowanie", 43, 4}, Count{"Obróbka skrawaniem", 35, 5}, Count{"Narzędzia", 11, 3},
                               Count{"Pomoc", 8, 2}}) {
            // Each menu is found by its object name, which is therefore the same as its Polish
            // title.
            QMenu* menu = shell.controller.menuBar()->findChild<QMenu*>(QString::fromUtf8(c.menu));
            QVERIFY2(menu, c.menu);
            int separators = 0;
            // isSeparator() adds 1 or 0.
            for (QAction* action : menu->actions()) separators += action->isSeparator();
            QCOMPARE(menu->actions().size(), c.items);
            QCOMPARE(separators, c.separators);
        }
        struct Key {
            const char* menu;
            const char* title;
            const char* shortcut;
            bool enabled;
        };
        for (const Key& k : {Key{"Quorvane", "Zakończ Quorvane", "Ctrl+Q", true},
                             Key{"Plik", "Nowy projekt", "Ctrl+N", true},
                             Key{"Plik", "Zapisz jako… (.qvx)", "Ctrl+Shift+S", true},
                             Key{"Plik", "Importuj DXF…", "Ctrl+I", true},
                             Key{"Plik", "Jednostki: milimetry (bez skalowania)", "", true},
                             Key{"Edycja", "Ponów", "Ctrl+Shift+Z", true},
                             Key{"Edycja", "Kopiuj", "Ctrl+C", true},
                             Key{"Edycja", "Skaluj zaznaczone (cały komplet)…", "Ctrl+Shift+K", true},
                             Key{"Widok", "Pokaż / ukryj ścieżki narzędzia", "Ctrl+'", true},
                             Key{"Obróbka skrawaniem", "Podgląd 3D materiału (symulacja frezowania)…", "Ctrl+3", true},
                             Key{"Pomoc", "Sterowanie i skróty", "Ctrl+?", true}}) {
            // Looked up by menu and title together; the check that follows names the missing title
            // before the pointer is used.
            QAction* action = shell.controller.action(QString::fromUtf8(k.menu), QString::fromUtf8(k.title));
            QVERIFY2(action, k.title);
            QCOMPARE(action->shortcut(), QKeySequence(QString::fromUtf8(k.shortcut)));
            QCOMPARE(action->isEnabled(), k.enabled);
        }
        // Ctrl+Y has no visible menu item; it is the window's own action.
        QVERIFY(shell.controller.window()->actions().contains(shell.controller.redoShortcut()));
        // Redo thus has two keys: Ctrl+Shift+Z on the menu item checked above and Ctrl+Y here.
        QCOMPARE(shell.controller.redoShortcut()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    }

    void itemsAndButtonsRunAsOneUserEvent() {
        AppControllerShell shell;
        const std::string before = shell.session().project()->data();
        // Two mutations in one handler, to show that a single click or menu choice becomes a
        // single undo step.
        auto twoEdits = [&shell] {
            shell.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); });
            shell.session().mutate("B", [](Project& p) { p.addCircle(V(5, 0), 1); });
        };
        QMenu scratch;
        // The capital K stands for Ctrl+Shift+K, as the next check shows.
        QAction* item = shell.controller.menu(&scratch, "Dwa okręgi", twoEdits, "K");
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+K")));
        item->trigger();
        QCOMPARE(shell.session().history().undoGroups(), size_t{1});
        // The button is returned without an owner, so the test deletes it.
        std::unique_ptr<QPushButton> button(shell.controller.button("Dwa okręgi", twoEdits));
        QCOMPARE(button->text(), QStringLiteral("Dwa okręgi"));
        button->click();
        QCOMPARE(shell.session().history().undoGroups(), size_t{2});
        // Four circles were added by two user events, so two undos have to bring back the starting
        // text.
        shell.controller.undo();
        shell.controller.undo();
        QCOMPARE(shell.session().project()->data(), before);
        // An item given no handler is shown disabled.
        QVERIFY(!shell.controller.menu(&scratch, "Brak", {})->isEnabled());
    }

    void undoRedoKeys() {
        AppControllerShell shell;
        shell.controller.window()->show();
        // Shortcuts fire only in the active window, so the test activates it and waits before
        // sending keys.
        QApplication::setActiveWindow(shell.controller.window());
        QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
        shell.controller.canvas()->setFocus();
        QVERIFY(shell.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        QTest::keyClick(shell.controller.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.session().project()->shapes().size(), size_t{0});
        // Ctrl+Y and Ctrl+Shift+Z are each tried after an undo, so both have something to redo.
        QTest::keyClick(shell.controller.window(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shell.session().project()->shapes().size(), size_t{1});
        QTest::keyClick(shell.controller.window(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(shell.controller.window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.session().project()->shapes().size(), size_t{1});
    }

    // The title's edited mark follows the history: gone back at the saved state, there again after the
    // next change and after a redo away from it.
    void editedMarkFollowsUndoAndRedo() {
        TempFolder folder;
        writeAll(folder / "Płyta.cb", kAppControllerSample);
        // Opening from a file makes that file's content the saved state the mark is measured
        // against.
        AppControllerShell shell({"quorvane", (folder / "Płyta.cb").string()});
        QWidget* window = shell.controller.window();
        QVERIFY(!window->isWindowModified());
        QVERIFY(shell.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        QVERIFY(window->isWindowModified());
        // Undo brings the document back to what is on disk, so the mark has to go although the
        // history can still redo.
        shell.controller.action(QStringLiteral("Edycja"), QStringLiteral("Cofnij"))->trigger();
        QVERIFY(!window->isWindowModified());
        // Compared with the placeholder in place, which shows that the mark is drawn by Qt and not
        // written into the title.
        QCOMPARE(window->windowTitle(), QStringLiteral("Płyta.cb[*] — Quorvane 0.5"));
        shell.controller.action(QStringLiteral("Edycja"), QStringLiteral("Ponów"))->trigger();
        QVERIFY(window->isWindowModified());
        shell.controller.action(QStringLiteral("Edycja"), QStringLiteral("Cofnij"))->trigger();
        QVERIFY(!window->isWindowModified());
        // A different circle, added from the saved state after the undo, has to set the mark like
        // the first one did.
        QVERIFY(shell.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 2); }));
        QVERIFY(window->isWindowModified());
    }

    // The status line counts in the grammar of the language: one object, three objects.
    void statusLineCountsInTheLanguage() {
        TempFolder folder;
        writeAll(folder / "Płyta.cb", kAppControllerSample);
        // The translation tables are read from the source tree, not from an installed copy.
        const std::filesystem::path tables = std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki";
        const struct {
            const char* code;
            // Each expected text runs to the separator after the second count. Without it "1
            // Operation" would also match a longer plural such as "1 Operationen".
            QString three, one;
        } cases[] = {
            {"pl", QStringLiteral("3 obiekty  ·  1 operacja  ·  "), QStringLiteral("1 obiekt  ·  1 operacja  ·  ")},
            {"en", QStringLiteral("3 objects  ·  1 operation  ·  "), QStringLiteral("1 object  ·  1 operation  ·  ")},
            {"de", QStringLiteral("3 Objekte  ·  1 Operation  ·  "), QStringLiteral("1 Objekt  ·  1 Operation  ·  ")},
        };
        for (const auto& c : cases) {
            // Loaded before the window is made, so its texts are built in this language. The inner
            // block ends the window's life before the language is switched back.
            Loc::load(c.code, tables);
            {
                AppControllerShell shell({"quorvane", (folder / "Płyta.cb").string()});
                QLabel* status = shell.controller.status();
                QVERIFY2(status->text().startsWith(c.three), qPrintable(status->text()));
                // Leaves shape 1 alone, so the noun has to change from plural to singular.
                QVERIFY(shell.session().mutate("Usuń", [](Project& p) { p.removeShapes({"2", "3"}); }));
                QVERIFY2(status->text().startsWith(c.one), qPrintable(status->text()));
                shell.controller.window()->show();
                QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
                // One picture for each language, with the code in the file name.
                QVERIFY(status->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/status-count-%1.png").arg(QLatin1String(c.code))));
            }
            // The language is shared by the process, so Polish is loaded again for whatever runs
            // next.
            Loc::load("pl", std::nullopt);
        }
    }

    // Every key Qt names, typed with Shift and with Ctrl+Shift: a key that is no character (Delete, the
    // arrows, F16 whose code ends in the bits of "?") keeps its Shift and fires no menu item; a letter keeps
    // its Shift; any other character ("?", "0") is also looked for as the menu writes it, without the Shift.
    void shiftWithKeysThatAreNoCharacters() {
        AppControllerShell shell;
        const QMetaEnum keys = QMetaEnum::fromType<Qt::Key>();
        QStringList failures;
        int special = 0;
        for (int i = 0; i < keys.keyCount(); ++i) {
            const int code = keys.value(i);
            // Skips values that name no real key.
            if (code <= 0 || code == Qt::Key_unknown) continue;
            // Qt numbers the keys that are no character from Key_Escape upward; the codes below it
            // are character codes.
            const bool character = code < Qt::Key_Escape;
            special += character ? 0 : 1;
            for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier),
                                                          Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
                // (A Shift key pressed with Shift reports the modifier as let go.)
                const QKeyEvent key(QEvent::KeyPress, code, modifiers);
                // The combination as the event reports it always comes first; order matters
                // because whole lists are compared.
                QList<QKeySequence> expected = {QKeySequence(key.keyCombination())};
                // Ctrl+Shift with "?" gives two entries, Ctrl+Shift+? and then Ctrl+?. With the
                // letter A it gives only Ctrl+Shift+A, because there Shift tells two shortcuts
                // apart.
                if (character && key.modifiers().testFlag(Qt::ShiftModifier) && !QChar::isLetter(static_cast<char32_t>(code)))
                    expected += QKeySequence(QKeyCombination(key.modifiers() & ~Qt::ShiftModifier, Qt::Key(code)));
                // Failures are collected, so one run names every key that goes wrong.
                if (AppController::typedKeys(key) != expected)
                    failures << QString::fromLatin1(keys.key(i)) + QLatin1Char('+') + QString::number(modifiers.toInt());
                // No fallback is allowed here: dropping Shift from such a key could start an
                // unrelated command.
                if (!character && shell.controller.menuKeyIn(shell.controller.window(), key))
                    failures << QString::fromLatin1(keys.key(i)) + QStringLiteral(" fires a menu item");
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(", "))));
        // Makes sure the loop really met the keys that are no characters, so the check above
        // cannot pass by testing none.
        QVERIFY(special > 200);
        // The menu's own keys with a symbol: Ctrl+Shift+/ typed as "?" finds "Ctrl+?".
        const QKeyEvent question(QEvent::KeyPress, Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier);
        // On many keyboards "?" can only be typed with Shift, so Ctrl+? would be out of reach
        // without the second entry.
        QVERIFY(AppController::typedKeys(question).contains(QKeySequence(QStringLiteral("Ctrl+?"))));
    }

    void copyFromATextFieldUnderEdit() {
        AppControllerShell shell;
        shell.controller.window()->show();
        QApplication::setActiveWindow(shell.controller.window());
        QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
        // Placed inside the window so that it can take the focus there, as a field of the program
        // would.
        auto* field = new QLineEdit(QStringLiteral("12,5"), shell.controller.window()->findChild<QWidget*>(QStringLiteral("draftBar")));
        field->show();
        field->setFocus();
        field->selectAll();
        QApplication::clipboard()->clear();
        // With a text field in focus, Copy has to take the field's selection, not the shapes of
        // the drawing.
        shell.controller.action(QStringLiteral("Edycja"), QStringLiteral("Kopiuj"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12,5"));
        // Cleared again so that the second check cannot pass on the text left by the menu item.
        QApplication::clipboard()->clear();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12,5"));
    }

    void savingCommitsTheFieldUnderEdit() {
        TempFolder folder;
        AppControllerShell shell;
        shell.controller.window()->show();
        QApplication::setActiveWindow(shell.controller.window());
        QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
        // A field that writes its value into the document when its editing ends.
        auto* field = new QLineEdit(shell.controller.window()->findChild<QWidget*>(QStringLiteral("draftBar")));
        // Qt sends editingFinished on Return or when the focus leaves. Triggering a menu action
        // does neither by itself, so saving has to end the editing.
        QObject::connect(field, &QLineEdit::editingFinished, field, [&shell, field] {
            const double diameter = field->text().toDouble();
            shell.session().mutate("Zmiana parametru", [diameter](Project& p) { p.addCircle(V(0, 0), diameter); });
        });
        field->show();
        field->setFocus();
        // Typing alone changes nothing in the document; the 7 is still only in the field.
        QTest::keyClicks(field, "7");
        // Queued first, because the save panel asks during the trigger below.
        shell.platform.panels.saveAnswers.push_back(folder / "pole.qvx");
        shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Zapisz"))->trigger();
        // Read back from disk: the circle has to be in the file, not only in the open project.
        QCOMPARE(Project(readAll(folder / "pole.qvx")).shapes().size(), size_t{1});
        // Had the field been committed after the write, the project would count as changed again.
        QVERIFY(!shell.session().project()->changed());
    }

    void savingFromTheCloseQuestionCanBeCancelled() {
        AppControllerShell shell;
        shell.controller.window()->show();
        QVERIFY(shell.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        shell.platform.alerts.answers = {0};  // Zapisz, then the save panel is cancelled
        // close() returns false when the window refuses to close. A cancelled save panel must
        // count as cancelling the close, or the edit would be lost.
        QVERIFY(!shell.controller.window()->close());
        QVERIFY(shell.controller.window()->isVisible());
        QCOMPARE(shell.platform.panels.saveShown.size(), size_t{1});
        // The name offered for a project that has not been saved before.
        QCOMPARE(shell.platform.panels.saveShown[0].proposedName, std::string("Projekt.qvx"));
    }

    void launchOpensTheNamedProject() {
        TempFolder folder;
        writeAll(folder / "b.cb", kAppControllerSample);
        writeAll(folder / "a.qvx", kAppControllerSample);
        // Two files are named; the first opens, and the second is passed over without an alert.
        AppControllerShell shell({"quorvane", (folder / "a.qvx").string(), (folder / "b.cb").string()});
        QCOMPARE(plainTitle(shell.controller.window()), QStringLiteral("a.qvx — Quorvane 0.5"));
        // The test does not call show(), so the start itself has to bring the window up.
        QVERIFY(shell.controller.window()->isVisible());
        QCOMPARE(shell.platform.alerts.shown.size(), size_t{0});
    }

    // A drawing named at launch is read on a worker: the window is there and painted at once with the
    // progress line, and answers; the result is the same project a load on the spot gives, and the canvas
    // gets its outlines with it.
    void launchReadsTheDrawingInTheBackground() {
        TempFolder folder;
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers>"
                          "<layer name=\"L\" color=\"60,180,230\"><objects>";
        // A grid 50 wide with a step of 10: circle 1 is at 10,0, circle 50 at 0,10 and circle 2000
        // at 0,400. With a diameter of 8 they do not touch.
        for (int id = 1; id <= 2000; ++id)
            xml += "<circle id=\"" + std::to_string(id) + "\" c=\"" + std::to_string(id % 50 * 10) + "," +
                   std::to_string(id / 50 * 10) + ",0\" d=\"8\"><mat m=\"Identity\"/></circle>";
        writeAll(folder / "duzy.cb", xml + "</objects></layer></layers></CADFile>\n");
        HeadlessPlatform platform;
        AppController controller(platform.services());
        // Has to be set before start, which already begins the read; that is why the shell, which
        // starts in its constructor, is not used.
        controller.session().setBackgroundLoading(true);
        controller.start({"quorvane", (folder / "duzy.cb").string()});
        QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
        // Holds however fast the worker is, since its result waits in the main-thread queue until
        // it is drained.
        QVERIFY(!controller.session().project());
        QVERIFY(controller.loadProgress()->isVisible());
        QVERIFY(!controller.loadCancel()->isVisible());  // a project read is not cancelled
        QCOMPARE(controller.status()->text(), QStringLiteral("Wczytywanie duzy.cb…"));
        // Painted: the canvas shows its background (between the grid lines).
        const QImage waiting = controller.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The picture is of the whole window, so a point of the drawing view is mapped to window
        // coordinates.
        const QPoint inCanvas = controller.drawingView()->mapTo(controller.window(), QPoint(300, 200));
        int background = 0;
        // Looks at a patch of 100 pixels and wants more than half in the background colour, which
        // leaves room for grid lines crossing it.
        for (int dy = 0; dy < 10; ++dy)
            for (int dx = 0; dx < 10; ++dx) background += waiting.pixel(inCanvas + QPoint(dx, dy)) == qRgb(40, 42, 47);
        QVERIFY(background > 50);
        // The window answers meanwhile: a new project opens at once and is replaced when the drawing comes.
        controller.action(QStringLiteral("Plik"), QStringLiteral("Nowy projekt"))->trigger();
        QVERIFY(controller.session().project());
        // Waits until the worker has queued its result; drain then runs it on this thread.
        QVERIFY(platform.mainThread.waitForQueued(1, workDeadline));
        platform.mainThread.drain();
        QVERIFY(!controller.loadProgress()->isVisible());
        QCOMPARE(plainTitle(controller.window()), QStringLiteral("duzy.cb — Quorvane 0.5"));
        // Both texts come from data(), so the read in the background is held against a plain read
        // of the same file.
        QCOMPARE(controller.session().project()->data(), Project(Project::readFile(folder / "duzy.cb"), folder / "duzy.cb").data());
        QVERIFY(!controller.session().project()->derived<LoadedCanvasData>());  // taken by the canvas
        const QImage loaded = controller.window()->grab().toImage();
        // The picture has to differ from the one taken while waiting, which shows that the drawing
        // reached the canvas.
        QVERIFY(loaded != waiting);
        QCOMPARE(platform.alerts.shown.size(), size_t{0});
    }

    // A DXF import can be cancelled from the progress line: the open project stays as it was.
    void aCancelledImportLeavesTheProjectAsItWas() {
        TempFolder folder;
        // The smallest useful DXF: an ENTITIES section with one circle on layer A, centre 5,5 and
        // radius 5.
        writeAll(folder / "Rysunek.dxf", "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n5\n20\n5\n40\n5\n0\nENDSEC\n0\nEOF\n");
        AppControllerShell shell;
        shell.session().setBackgroundLoading(true);
        shell.controller.window()->show();
        // Gives the open project an edit and an undo step that the cancelled import could damage.
        QVERIFY(shell.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        const std::string before = shell.session().project()->data();
        shell.session().open(folder / "Rysunek.dxf");
        // Unlike the read of a project, an import offers the cancel button.
        QVERIFY(shell.controller.loadCancel()->isVisible());
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Import rysunku Rysunek.dxf…"));
        QTest::mouseClick(shell.controller.loadCancel(), Qt::LeftButton);
        // The progress line goes at the click, without waiting for the worker to finish.
        QVERIFY(!shell.controller.loadProgress()->isVisible());
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Import przerwany: projekt bez zmian."));
        // The worker still queues something after the cancel. Draining it shows that a late result
        // is dropped rather than put into the project.
        QVERIFY(shell.platform.mainThread.waitForQueued(1, workDeadline));
        shell.platform.mainThread.drain();
        QCOMPARE(shell.session().project()->data(), before);
        // The undo step made before the import has to survive as well.
        QVERIFY(shell.session().history().canUndo());
    }

    void closingAsksOnceQuittingAsksTheSame() {
        {
            AppControllerShell shell;
            shell.controller.window()->show();
            QVERIFY(shell.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
            // The answer is the index of the button in the alert: 0 saves, 1 cancels, 2 discards.
            shell.platform.alerts.answers = {1};  // Anuluj: the window stays
            QVERIFY(!shell.controller.window()->close());
            QVERIFY(shell.controller.window()->isVisible());
            shell.platform.alerts.answers = {2};  // Odrzuć zmiany
            QVERIFY(shell.controller.window()->close());
            // Lets events posted by the closing run before the quitting state is read.
            QCoreApplication::processEvents();
            QVERIFY(shell.controller.quitting());
            // Two attempts to close, one question for each.
            QCOMPARE(shell.platform.alerts.shown.size(), size_t{2});
        }
        {
            AppControllerShell shell;
            shell.controller.window()->show();
            QVERIFY(shell.session().mutate("A", [](Project& p) { p.addCircle(V(0, 0), 1); }));
            shell.platform.alerts.answers = {1};
            // The same two answers again, this time through the menu's quit item instead of the
            // window.
            shell.controller.action(QStringLiteral("Quorvane"), QStringLiteral("Zakończ Quorvane"))->trigger();
            QVERIFY(!shell.controller.quitting());
            QVERIFY(shell.controller.window()->isVisible());
            QCOMPARE(shell.platform.alerts.shown.back().message, std::string("Zapisać zmiany w projekcie?"));
            shell.platform.alerts.answers = {2};
            shell.controller.action(QStringLiteral("Quorvane"), QStringLiteral("Zakończ Quorvane"))->trigger();
            QVERIFY(shell.controller.quitting());
            QVERIFY(!shell.controller.window()->isVisible());
            // Quitting also closes the window, and that must not ask a second time.
            QCOMPARE(shell.platform.alerts.shown.size(), size_t{2});
        }
    }

    void savingUnderPolishLocaleKeepsDecimalPoints() {
        // setlocale returns null when the system lacks the locale. Without it the test would show
        // nothing, so it is skipped rather than passed.
        if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) QSKIP("pl_PL.UTF-8 locale is not installed");
        TempFolder folder;
        AppControllerShell shell;
        bool waitCursor = false;
        // The wait cursor is up only while the session is busy, so it is noted from inside the
        // event; after the trigger it would be too late.
        shell.session().listen(SessionEvent::busyStarted, [&] { waitCursor = QApplication::overrideCursor() != nullptr; });
        // All three values have exact fractions, so their text form is short and predictable.
        QVERIFY(shell.session().mutate("A", [](Project& p) { p.addCircle(V(1.25, 0.5), 2.5); }));
        shell.platform.panels.saveAnswers.push_back(folder / "liczby.qvx");
        shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Zapisz"))->trigger();
        // Set back before the checks, because a failing check leaves the test at once and would
        // keep the Polish locale for later tests.
        std::setlocale(LC_ALL, "C");
        const std::string saved = readAll(folder / "liczby.qvx");
        // The comma separates the coordinates, so a decimal comma would make 1.25 and 0.5 read as
        // more than two numbers.
        QVERIFY(saved.find("1.25,0.5") != std::string::npos);
        QVERIFY(saved.find("2,5") == std::string::npos);
        QVERIFY(waitCursor);
        // The wait cursor has to be taken down again once the save is over.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(plainTitle(shell.controller.window()), QStringLiteral("liczby.qvx — Quorvane 0.5"));
    }

    void screenshotWithSampleDrawing() {
        TempFolder folder;
        writeAll(folder / "Płyta.cb", kAppControllerSample);
        AppControllerShell shell({"quorvane", (folder / "Płyta.cb").string()});
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        QCOMPARE(plainTitle(shell.controller.window()), QStringLiteral("Płyta.cb — Quorvane 0.5"));
        // The status line shows its whole text.
        QLabel* status = shell.controller.status();
        // The advance is the width the text needs in this font; more than the label's width would
        // mean that its end is cut off.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->width());
        QVERIFY(status->fontMetrics().height() <= status->height());
        const QImage image = shell.controller.window()->grab().toImage();
        QVERIFY(!image.isNull());
        // Kept in the folder set by the build, so that the window can be looked at after the run.
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/main-window.png")));
    }
};

QV_GUI_TEST(AppControllerTest)

}  // namespace qv::test

#include "AppControllerTest.moc"
