// The script window as a person uses it, offscreen: its layout and fonts, the starter script, a run by the
// button and by Ctrl+R with its console, the sheet with "Anuluj", examples and the watch box, closing; a
// PNG of the window after a run.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "GuiTestRegistry.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "app/gui/CAMWindows.h"
#include "app/gui/ScriptWindow.h"
#include "cam/CreateOperation.h"
#include "platform/LanguageScope.h"
#include "platform/WorkerPool.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

namespace {

struct ScriptWindowFixture : SessionFixture {
    ReliefCache reliefs;
    WorkerPool pool{1};
    std::unique_ptr<ScriptWindow> window;

    // program: the program that runs each script in a child process; none runs it on the worker.
    explicit ScriptWindowFixture(std::optional<std::filesystem::path> program = std::nullopt) {
        openBlank();
        ScriptRunSetup setup;
        setup.program = std::move(program);
        setup.tools = [] { return sampleTools(); };
        setup.reliefs = &reliefs;
        window = std::make_unique<ScriptWindow>(session, pool, setup);
        window->controller().loadFromProject();
        window->show();
        // Ctrl+R is the window's shortcut: it needs the window active.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    void settle() { QVERIFY(settleWorkers(pool, platform.mainThread, &reliefs)); }
    QString console() const { return window->console()->toPlainText(); }
};

}  // namespace

class ScriptWindowTest : public QObject {
    Q_OBJECT

private slots:
    void layoutStarterAndARun() {
        ScriptWindowFixture f;
        ScriptWindow& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Skrypt projektu (JavaScript)"));
        QCOMPARE(w.size(), QSize(900, 760));
        QVERIFY(w.editor()->toPlainText().startsWith(
            QStringLiteral("// Skrypt projektu Quorvane (JavaScript). Wymiary w mm, wierzch materiału Z = 0.\n")));
        for (QPlainTextEdit* view : {w.editor(), w.console()}) {
            QVERIFY(QFontInfo(view->font()).fixedPitch());
            QCOMPARE(view->font().pointSize(), 12);
        }
        QVERIFY(w.console()->isReadOnly());
        QVERIFY(!w.editor()->isReadOnly());
        QCOMPARE(w.console()->height(), 170);
        // Margins of 12 on both sides; the console 12 above the bottom, the editor takes the rest.
        QCOMPARE(w.editor()->geometry().left(), 12);
        QCOMPARE(w.editor()->geometry().right(), 900 - 12 - 1);
        QCOMPARE(w.console()->geometry().bottom(), 760 - 12 - 1);
        QCOMPARE(w.console()->geometry().top() - w.editor()->geometry().bottom() - 1, 8);
        QVERIFY(w.editor()->height() > 400);
        for (const char* title : {"Uruchom Ctrl+R", "Otwórz .js…", "Zapisz jako .js…", "Przykłady", "API…"})
            QVERIFY2(w.button(QString::fromUtf8(title)), title);
        QCOMPARE(w.watchBox()->text(), QStringLiteral("Uruchamiaj po zmianie pliku"));
        QStringList examples;
        for (QAction* action : w.examplesMenu()->actions()) examples << action->text();
        QCOMPARE(examples, (QStringList{"01-plytka-z-otworami", "02-napis-vcarve", "03-powierzchnia-3d"}));

        // The button runs the editor's text; two quick presses start one run.
        w.editor()->setPlainText(QStringLiteral("print('płytka'); rect(0, 0, 80, 50, { r: 4 }); circle(10, 10, 5);"));
        QTest::mouseClick(w.button(QStringLiteral("Uruchom Ctrl+R")), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(f.console(), QStringLiteral("Uruchamianie…"));
        f.settle();
        const QStringList shown = f.console().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], QStringLiteral("płytka"));
        QVERIFY2(shown[1].startsWith(QStringLiteral("✓ ")) &&
                     shown[1].endsWith(QStringLiteral(" s — obiekty: 2, wyciągnięcia: 0, operacje CAM: 0, V-carving: 0, "
                                                      "powierzchnie 3D: 0. Cofnij: Ctrl+Z.")),
                 qPrintable(shown[1]));
        QCOMPARE(f.session.history().undoGroups(), size_t(1));
        const QImage image = w.grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/script-window.png")));

        // Ctrl+R alone runs too.
        w.editor()->setPlainText(QStringLiteral("const x = ;"));
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        f.settle();
        QCOMPARE(f.console(), QStringLiteral("✗ Linia 1: SyntaxError: Unexpected token ';'\nRysunek bez zmian."));
        QCOMPARE(f.session.history().undoGroups(), size_t(1));
    }

    // In Czech, Ukrainian and Chinese, a run in the script's own process names its operations as the
    // window's menus name them ("Kapsa 1" and "Vysunutí: A", never the Polish "Kieszeń 1" and
    // "Wyciągnięcie: A"), beside a pocket the menus make after it.
    void aRunNamesItsOperationsInTheWindowsLanguage() {
        const std::vector<std::pair<std::string, QStringList>> cases = {
            {"cs", {"Kapsa 1", "Vysunutí: A", "Vysunutí: Skript", "Kapsa 4"}},
            {"uk", {"Кишеня 1", "Видавлювання: A", "Видавлювання: Скрипт", "Кишеня 4"}},
            {"zh", {"型腔 1", "拉伸： A", "拉伸： 脚本", "型腔 4"}},
        };
        for (const auto& [code, expected] : cases) {
            LanguageScope language(code);
            ScriptWindowFixture f{std::filesystem::path(QUORVANE_EXECUTABLE)};
            ScriptWindow& w = *f.window;
            w.editor()->setPlainText(QStringLiteral(
                "const r = rect(0, 0, 30, 20); operation('pocket', r, { depth: 2, tool: 1 });\n"
                "extrude(circle(50, 10, 12), { kind: 'cut', depth: 2, tool: 1, name: 'A' });\n"
                "extrude(circle(70, 10, 12), { kind: 'through', tool: 1 });"));
            QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
            f.settle();
            QVERIFY2(f.console().startsWith(QStringLiteral("✓ ")), qPrintable(f.console()));
            // The same operation made as the menus make it, after the run's three.
            ToolSnapshot tools = sampleTools();
            QVERIFY(f.session.mutate("Kapsa", [&](Project& p) {
                CAMSettings settings;
                settings.depth = -2;
                createOperation(p, "pocket", {p.shapes().front().id()}, settings, false, tools);
            }));
            QStringList names;
            for (const Operation& operation : f.session.project()->operations()) names << QString::fromStdString(operation.name());
            QVERIFY2(names == expected, qPrintable(QString::fromStdString(code) + ": " + names.join(" | ")));
        }
    }

    void theSheetCancelsTheRunAndBlocksOnlyThisWindow() {
        ScriptWindowFixture f;
        ScriptWindow& w = *f.window;
        w.editor()->setPlainText(QStringLiteral("while (true) {}"));
        QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!w.sheet());
        QCOMPARE(f.platform.timers.running().size(), size_t(1));
        f.platform.timers.fire(f.platform.timers.running().begin()->first);
        QVERIFY(w.sheet());
        QVERIFY(w.sheet()->isVisible());
        QCOMPARE(w.sheet()->windowModality(), Qt::WindowModal);
        QCOMPARE(w.sheet()->parentWidget(), &w);
        QTest::mouseClick(w.sheet()->findChild<QPushButton*>(QStringLiteral("camCancel")), Qt::LeftButton);
        f.settle();
        QVERIFY(!w.sheet());
        QCOMPARE(f.console(), QStringLiteral("✗ Przerwano.\nRysunek bez zmian."));
    }

    // "Anuluj" pressed on the sheet just as the run finishes, driven by events: the run has ended on the
    // worker and its result waits on the window's queue when the button goes down. The click cancels: the
    // drawing stays as it was. Pressed and let go off the button, the result that waited is applied.
    void cancelPressedAsTheRunFinishesWins() {
        for (const bool cancelled : {true, false}) {
            ScriptWindowFixture f;
            ScriptWindow& w = *f.window;
            const std::string before = f.session.project()->data();
            w.editor()->setPlainText(QStringLiteral("rect(0, 0, 5, 5);"));
            QTest::keyClick(&w, Qt::Key_R, Qt::ControlModifier);
            QCOMPARE(f.platform.timers.running().size(), size_t(1));
            f.platform.timers.fire(f.platform.timers.running().begin()->first);
            CAMSheet* sheet = w.sheet();
            QVERIFY(sheet);
            f.pool.waitIdle();
            auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("camCancel"));
            QTest::mousePress(cancel, Qt::LeftButton);
            f.platform.mainThread.drain();  // the result arrives while the button is down
            QVERIFY(w.sheet());
            QVERIFY(f.session.project()->data() == before);
            if (cancelled) QTest::mouseRelease(cancel, Qt::LeftButton);
            else QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-10, -10));
            QCoreApplication::sendPostedEvents();
            QVERIFY(!w.sheet());
            if (cancelled) {
                QCOMPARE(f.console(), QStringLiteral("✗ Przerwano.\nRysunek bez zmian."));
                QVERIFY(f.session.project()->data() == before);
            } else {
                QVERIFY2(f.console().startsWith(QStringLiteral("✓ ")), qPrintable(f.console()));
                QCOMPARE(f.session.project()->shapes().size(), size_t{1});
            }
        }
    }

    void examplesDetachAndClosingStopsTheWatch() {
        ScriptWindowFixture f;
        ScriptWindow& w = *f.window;
        QCOMPARE(w.fileLabel()->text(), QString());
        QVERIFY(w.watchBox()->isEnabled());
        w.examplesMenu()->actions().at(0)->trigger();
        QVERIFY(w.editor()->toPlainText().contains(QStringLiteral("stock(")));
        QCOMPARE(w.fileLabel()->text(), QStringLiteral("Skrypt zapisany w projekcie (.cb)"));
        QVERIFY(!w.watchBox()->isEnabled());
        QVERIFY(!w.watchBox()->isChecked());
        QVERIFY(!w.controller().running());

        const std::filesystem::path file = f.folder / "okno.js";
        writeAll(file, "rect(0, 0, 5, 5);");
        f.platform.panels.openAnswers.push_back(file);
        QTest::mouseClick(w.button(QStringLiteral("Otwórz .js…")), Qt::LeftButton);
        QCOMPARE(w.editor()->toPlainText(), QStringLiteral("rect(0, 0, 5, 5);"));
        QCOMPARE(w.fileLabel()->text(), QString::fromStdString("Plik: " + file.string()));
        QVERIFY(w.watchBox()->isChecked());
        f.settle();
        w.close();
        QVERIFY(!w.watchBox()->isChecked());
        QVERIFY(!w.controller().watchTimer());
    }
};

QV_GUI_TEST(ScriptWindowTest)

}  // namespace qv::test

#include "ScriptWindowTest.moc"
