// The main menu's keys in the project's other windows on the offscreen platform: undo, redo and save act on
// the project from the tool library and the script window, while a window's own keys (the script window's
// Ctrl+R, the editor's undo, a window's own shortcut on a menu key) stay its own.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTableView>
#include <QTest>

#include "SheetPaint.h"
#include "GuiTestRegistry.h"
#include "ProjectWindows.h"
#include "app/CAMRunner.h"
#include "TestSupport.h"
#include "app/gui/ScriptWindow.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

struct WindowKeysShell {
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    WindowKeysShell() {
        controller.start({"quorvane"});
        // One circle to undo and redo.
        QVERIFY(controller.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 1); }));
    }
    size_t shapes() { return controller.session().project()->shapes().size(); }
};

// Qt's warnings while one is alive, for a check that none was logged; the handler before it comes back after.
class WarningLog {
public:
    WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::record); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    static QStringList& lines() {
        static QStringList logged;
        return logged;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) lines() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

class WindowKeysTest : public QObject {
    Q_OBJECT

private slots:
    void menuKeysActOnTheProjectFromTheToolLibrary() {
        WindowKeysShell shell;
        shell.controller.showToolLibrary();
        ToolLibraryWindow* window = shell.controller.toolLibraryWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(bringToFront(window));
        window->table()->setFocus();
        QTest::keyClick(window->table(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.shapes(), size_t{0});
        QTest::keyClick(window->table(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shell.shapes(), size_t{1});
        QTest::keyClick(window->table(), Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(window->table(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shell.shapes(), size_t{1});
        QTest::keyClick(window->table(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shell.platform.panels.saveShown.size(), size_t{1});
        QCOMPARE(shell.platform.panels.saveShown[0].proposedName, std::string("Projekt.qvx"));
        QCOMPARE(QApplication::activeWindow(), window);
    }

    void theScriptWindowKeepsItsOwnKeys() {
        WindowKeysShell shell;
        shell.controller.openScriptWindow();
        ScriptWindow* window = shell.controller.scriptWindow();
        QVERIFY(window && window->isVisible());
        // The test program cannot be the script's child process: the run goes on the worker itself.
        window->controller().runSetup().program.reset();
        QVERIFY(bringToFront(window));
        QPlainTextEdit* editor = window->editor();
        editor->setFocus();
        editor->setPlainText(QStringLiteral("surface({ name: 'Fala', width: 20, height: 10, cell: 1, z: (u, v) => -1 });"));
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" //"));
        // The editor's undo takes back the typing, not the project's last edit.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY2(!editor->toPlainText().endsWith(QStringLiteral("//")), qPrintable(editor->toPlainText()));
        QCOMPARE(shell.shapes(), size_t{1});
        // Ctrl+R runs the script: its applied run is one more undo step.
        const size_t steps = shell.controller.session().history().undoGroups();
        QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT((shell.platform.mainThread.drain(), !window->controller().running()), workDeadlineMs);
        QCOMPARE(shell.controller.session().history().undoGroups(), steps + 1);
        // Ctrl+S, which the editor does not take, saves the project.
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shell.platform.panels.saveShown.size(), size_t{1});
        QCOMPARE(QApplication::activeWindow(), window);
    }

    // A menu key typed while a cell of the tool library is open closes the cell first and keeps what was
    // typed there: Ctrl+E (export) with the name cell open.
    void aMenuKeyKeepsTheOpenToolCell() {
        WindowKeysShell shell;
        shell.controller.showToolLibrary();
        ToolLibraryWindow* window = shell.controller.toolLibraryWindow();
        QVERIFY(window && bringToFront(window));
        QTableView* table = window->table();
        int nameColumn = -1;
        const auto& columns = window->controller().columns();
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].identifier == "name") nameColumn = static_cast<int>(i);
        QVERIFY(nameColumn >= 0);
        const QModelIndex cell = table->model()->index(0, nameColumn);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Frez testowy"));
        QStringList logged;
        {
            WarningLog log;
            WarningLog::lines().clear();
            QTest::keyClick(editor, Qt::Key_E, Qt::ControlModifier);
            QVERIFY(letSheetPaint(shell.controller.camSheet()));
            shell.controller.cam().waitForWorkers();
            shell.platform.mainThread.drain();
            QApplication::processEvents();
            logged = WarningLog::lines();
        }
        QVERIFY2(logged.filter(QStringLiteral("closeEditor")).isEmpty(), qPrintable(logged.join(QLatin1Char('\n'))));
        QCOMPARE(window->controller().cellText(0, "name"), std::string("Frez testowy"));
        QVERIFY(!table->indexWidget(cell));
    }

    // A window that has a menu key for itself keeps it; the other menu keys still reach the project.
    void aWindowsOwnShortcutKeepsItsKey() {
        WindowKeysShell shell;
        QWidget window;
        int own = 0;
        QObject::connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), &window), &QShortcut::activated,
                         [&own] { ++own; });
        window.show();
        QVERIFY(bringToFront(&window));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(own, 1);
        QVERIFY(shell.platform.panels.saveShown.empty());
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.shapes(), size_t{0});
        // The main window's keys are as before.
        QVERIFY(bringToFront(shell.controller.window()));
        shell.controller.canvas()->setFocus();
        QTest::keyClick(shell.controller.window(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shell.platform.panels.saveShown.size(), size_t{1});
        QCOMPARE(own, 1);
    }
};

QV_GUI_TEST(WindowKeysTest)

}  // namespace qv::test

#include "WindowKeysTest.moc"
