// Edits whose check grows with the drawing, on a profile of 20,000 points, as a person meets them: the
// new-operation and extrusion dialogs test-generate the operation on a worker, and the part window's new
// operation and holding tabs switched on from the menu or the inspector are checked on a worker behind the
// progress sheet. Meanwhile the window's event loop keeps turning (a timer keeps firing), the busy state
// shows what runs, "Anuluj" drops the check, and nothing is stored before the check passed. Screenshots of
// the busy states go into the build folder.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <memory>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "GuiShots.h"
#include "app/CAMRunner.h"
#include "app/DocumentSession.h"
#include "app/ExtrudeCommands.h"
#include "app/SetupCommands.h"
#include "app/gui/PartWindow.h"
#include "app/gui/CAMWindows.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/CAMSetupForm.h"
#include "camsetup/HoldingTabsForm.h"
#include "camsetup/gui/SetupDialogs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/WholeTexts.h"
#include "platform/qt/QtTimers.h"
#include "shell/AppController.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeForm.h"
#include "threed/ExtrudeOperation.h"
#include "threed/ReliefCache.h"
#include "threed/gui/ExtrudeDialog.h"
#include "tools/ToolLibrary.h"
#include "workspace/Inspector.h"
#include "workspace/gui/LeftPanel.h"

namespace qv::test {

namespace {

// A wavy closed contour of 20,000 points, 240 mm across, centred on (130, 130).
std::vector<V> largeContour() {
    std::vector<V> wavy;
    for (int i = 0; i < 20000; ++i) {
        const double t = 2 * M_PI * i / 20000, r = 120 + 4 * std::sin(37 * t);
        wavy.emplace_back(130 + r * std::cos(t), 130 + r * std::sin(t));
    }
    return wavy;
}

QPushButton* buttonOf(QWidget* dialog, QDialogButtonBox::ButtonRole role) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!buttons) return nullptr;
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == role) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// What a model dialog shows while its check runs: the check's line and the busy bar, its fields and the
// apply button disabled, "Anuluj" enabled.
bool showsChecking(ModelDialog& dialog, const QString& line) {
    auto* progress = dialog.findChild<QLabel*>(QStringLiteral("dialogProgress"));
    auto* busy = dialog.findChild<QProgressBar*>(QStringLiteral("dialogBusy"));
    bool fieldsOff = true;
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) fieldsOff = fieldsOff && !field->isEnabled();
    QPushButton* apply = buttonOf(&dialog, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttonOf(&dialog, QDialogButtonBox::RejectRole);
    return dialog.checking() && progress && progress->isVisible() && progress->text() == line && busy &&
           busy->isVisible() && fieldsOff && apply && !apply->isEnabled() && cancel && cancel->isEnabled();
}

// A number the sample library does not hold, so that the typed 3 mm cutter is the operation's own.
void ownToolNumber(ModelDialog& dialog) {
    auto* number = dialog.findChild<QLineEdit*>(QStringLiteral("field_toolNumber"));
    QVERIFY(number);
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("42"));
}

// A session over the desktop's dialogs and main-thread hand-off, the rest headless, with the large contour.
struct DialogDesk {
    TempFolder folder;
    HeadlessPlatform headless;
    QtMainThread mainThread;
    QtModelDialogs dialogs{mainThread};
    Settings settings{folder / "settings.json"};
    DocumentSession session{{headless.alerts, headless.form, dialogs, headless.panels, headless.timers, mainThread,
                             headless.clipboard, headless.links},
                            settings};
    ToolLibrary library{folder / "narzedzia.json"};
    std::string outline;

    DialogDesk() {
        Project project = Project::blank();
        outline = project.addPolyline(largeContour(), true);
        session.setProject(std::make_unique<Project>(std::move(project)));
        session.update();
    }
};

// A person at the modal dialog: on OK the dialog must show its check, and the loop's turns while it checks
// are counted; `cancel` presses "Anuluj" during the check instead of waiting for it.
struct Person {
    QTimer timer;
    bool pressed = false, busyShown = false, cancel = false;
    int turnsWhileChecking = 0;
    // Asked on each turn of the check; `unchanged` holds whether it said yes every time.
    std::function<bool()> untouched;
    bool unchanged = true;

    Person(const QString& line, const char* shot, std::function<void(ModelDialog&)> fill = {}) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, line, shot, fill] {
            auto* dialog = qobject_cast<ModelDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (dialog->checking()) {
                ++turnsWhileChecking;
                if (untouched) unchanged = unchanged && untouched();
                if (cancel) QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::RejectRole), Qt::LeftButton);
                return;
            }
            if (pressed) return;
            if (fill) fill(*dialog);
            pressed = true;
            QTest::mouseClick(buttonOf(dialog, QDialogButtonBox::AcceptRole), Qt::LeftButton);
            busyShown = showsChecking(*dialog, line);
            if (shot) shoot(dialog, shot);
        });
        timer.start();
    }
};

// The main window over headless services but for the desktop's main-thread hand-off, with a profile of the
// large contour whose tabs are off.
struct WindowDesk {
    TempFolder folder;
    HeadlessPlatform headless;
    QtMainThread mainThread;
    AppController controller{{headless.alerts, headless.form, headless.dialogs, headless.panels, headless.timers,
                              mainThread, headless.clipboard, headless.links}};

    WindowDesk() {
        controller.start({"quorvane"});
        const bool made = session().mutate("Profil", [](Project& project) {
            const std::string outline = project.addPolyline(largeContour(), true);
            CAMSettings settings;
            settings.tool = 1;
            settings.diameter = 3;
            put(createOperation(project, "profile", {outline}, settings, false, ToolSnapshot()).node(), "Name", "Obrys");
        });
        QVERIFY(made);
        controller.selectOperation(session().project()->operations().at(0).node());
    }
    DocumentSession& session() { return controller.session(); }
    // The progress sheet over the main window, when one shows.
    CAMSheet* sheet() const {
        for (CAMSheet* sheet : controller.window()->findChildren<CAMSheet*>())
            if (sheet->isVisible()) return sheet;
        return nullptr;
    }
};

// Counts the event loop's turns while a progress sheet is up, and whether the document stayed as it was
// on each of them.
struct SheetWatch {
    QTimer timer;
    int turnsWhileChecking = 0;
    bool storedNothing = true;
    SheetWatch(std::function<bool()> sheetShown, std::function<bool()> unchanged) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, sheetShown, unchanged] {
            if (!sheetShown()) return;
            ++turnsWhileChecking;
            storedNothing = storedNothing && unchanged();
        });
        timer.start();
    }
};

}  // namespace

class EditChecksTest : public QObject {
    Q_OBJECT

private slots:
    // OK in the new-operation dialog over the large profile: the dialog shows the trial generation while the
    // loop turns and nothing is stored; "Anuluj" then adds nothing; waited for, the operation is added.
    void newOperationTestGeneratedOnAWorker() {
        DialogDesk desk;
        desk.dialogs.add<CAMSetupForm, CAMSetupFormDialog>();
        CAMRunner runner(desk.session, desk.library);
        SetupCommands commands(desk.session, desk.library, runner);
        const std::string before = desk.session.project()->data();
        const QString line = QStringLiteral("Próbne generowanie ścieżek nowej operacji…");
        {
            Person person(line, nullptr, ownToolNumber);
            person.cancel = true;
            commands.createCAM(0, {desk.outline});
            QVERIFY(person.pressed);
            QVERIFY(person.busyShown);
            QVERIFY(person.turnsWhileChecking > 0);
            QVERIFY(desk.session.project()->data() == before);
            QVERIFY(!desk.session.history().canUndo());
        }
        Person person(line, "new-operation-check-busy.png", ownToolNumber);
        person.untouched = [&] { return desk.session.project()->data() == before; };
        commands.createCAM(0, {desk.outline});
        QVERIFY(person.pressed);
        QVERIFY(person.busyShown);
        QVERIFY(person.turnsWhileChecking > 0);
        QVERIFY(person.unchanged);
        QCOMPARE(desk.session.project()->operations().size(), size_t{1});
        QCOMPARE(desk.session.history().undoName(), std::string("Dodaj operację CAM"));
        QVERIFY(desk.headless.alerts.shown.empty());
        runner.waitForWorkers();
    }

    // The extrusion dialog with an operation over the large contour: the same trial generation on a worker.
    void extrusionTestGeneratedOnAWorker() {
        DialogDesk desk;
        desk.dialogs.add<ExtrudeForm, ExtrudeDialog>();
        const std::string before = desk.session.project()->data();
        Person person(QStringLiteral("Próbne generowanie ścieżek nowej operacji…"), "extrusion-check-busy.png");
        person.untouched = [&] { return desk.session.project()->data() == before; };
        const std::optional<ExtrudeFeature> made = extrudeSelection(desk.session, desk.library, {desk.outline});
        QVERIFY(person.pressed);
        QVERIFY(person.busyShown);
        QVERIFY(person.turnsWhileChecking > 0);
        QVERIFY(person.unchanged);
        QVERIFY(made);
        QCOMPARE(desk.session.project()->operations().size(), size_t{1});
        QCOMPARE(desk.session.history().undoName(), std::string("Wyciągnięcie"));
    }

    // "Utwórz / odśwież operację CAM" in the part window for an outline of the large contour: the sheet over
    // the window shows the trial generation while the loop turns, and the operation follows it.
    void partWindowOperationTestGeneratedBehindTheSheet() {
        DialogDesk desk;
        std::int64_t id = 0;
        QVERIFY(desk.session.mutate("Wyciągnięcie", [&](Project& project) {
            id = addExtrude(project, "Obrys", "outline", 3, {desk.outline}).id;
        }));
        WorkerPool pool(1);
        ReliefCache reliefs;
        {
            PartWindow window(desk.session, pool, nullptr, &desk.library, &reliefs);
            window.controller().reload(id);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const std::string before = desk.session.project()->data();
            const auto sheet = [&window]() -> CAMSheet* {
                for (CAMSheet* shown : window.findChildren<CAMSheet*>())
                    if (shown->isVisible()) return shown;
                return nullptr;
            };
            SheetWatch watch([&] { return sheet() != nullptr; },
                             [&] { return desk.session.project()->data() == before; });
            QTest::mouseClick(window.button("Utwórz / odśwież operację CAM"), Qt::LeftButton);
            QVERIFY(sheet());
            QCOMPARE(sheet()->windowModality(), Qt::WindowModal);
            QCOMPARE(sheet()->findChild<QLabel*>(QStringLiteral("camSheetText"))->text(),
                     QStringLiteral("Próbne generowanie ścieżek nowej operacji…"));
            shoot(sheet(), "part-window-check-sheet.png");
            QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 120000);
            watch.timer.stop();
            QVERIFY(watch.turnsWhileChecking > 0);
            QVERIFY(watch.storedNothing);
            QVERIFY(extrudeOperation(*desk.session.project(), id));
            QCOMPARE(desk.session.history().undoName(), std::string("Operacja z wyciągnięcia"));
            window.close();
        }
        pool.waitIdle();
        reliefs.waitIdle();
        QCoreApplication::processEvents();
    }

    // The lines of the checks read whole on the sheet in every language (pictures in English and German).
    void sheetLinesReadWholeInEveryLanguage() {
        inEveryLanguage([](const std::string& code) {
            for (const std::string_view line : {operationTrialProgress, HoldingTabsForm::checkingTabs}) {
                CAMSheet sheet(std::string(line), [] {}, nullptr);
                sheet.show();
                const QStringList cut = cutTexts(&sheet);
                QVERIFY2(cut.isEmpty(), qPrintable(QString::fromStdString(code) + ": " + cut.join(" | ")));
                if (code == "en" || code == "de")
                    shoot(&sheet, ("check-sheet-" + code + (line == operationTrialProgress ? "-operation" : "-tabs") + ".png").c_str());
            }
        });
    }

    // "Mostki: włącz / wyłącz" from the menu on the large profile: the progress sheet shows the check at once
    // with "Anuluj", the loop keeps turning while it runs, nothing is stored until it passed, and then the
    // tabs are on as one edit. "Anuluj" on the sheet switches nothing.
    void tabsSwitchedOnFromTheMenuBehindTheSheet() {
        WindowDesk desk;
        QAction* toggle = desk.controller.menuBar()->findChild<QAction*>(QStringLiteral("toggleTabs"));
        QVERIFY(toggle && toggle->isEnabled());
        const std::string before = desk.session().project()->data();

        toggle->trigger();
        CAMSheet* sheet = desk.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("camSheetText"))->text(),
                 QStringLiteral("Sprawdzanie mostków na profilach…"));
        QVERIFY(desk.session().project()->data() == before);
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("camCancel")), Qt::LeftButton);
        QVERIFY(!desk.sheet());
        QVERIFY(desk.session().project()->data() == before);

        // Again, waited for: nothing of the cancelled check lands (it was cancelled before its sheet painted,
        // so it never started).
        const size_t steps = desk.session().history().undoGroups();
        SheetWatch watch([&] { return desk.sheet() != nullptr; },
                         [&] { return desk.session().project()->data() == before; });
        toggle->trigger();
        QVERIFY(desk.sheet());
        shoot(desk.sheet(), "tabs-check-sheet.png");
        QTRY_VERIFY_WITH_TIMEOUT(!desk.sheet(), 120000);
        watch.timer.stop();
        QVERIFY(watch.turnsWhileChecking > 0);
        QVERIFY(watch.storedNothing);
        QVERIFY(tabsOn(desk.session().project()->operations().at(0)));
        QCOMPARE(desk.session().history().undoName(), std::string("Włącz mostki"));
        QCOMPARE(desk.session().history().undoGroups(), steps + 1);
        QCOMPARE(desk.controller.status()->text(),
                 QStringLiteral("Mostki włączone (1 profil). Rozmiar: Obróbka → Mostki mocujące…"));
        QVERIFY(desk.headless.alerts.shown.empty());
    }

    // "Anuluj" pressed on the sheet just as the check finishes, driven by events: the sheet has painted, the
    // check has ended on the worker and its outcome waits on the window's queue when the button goes down.
    // The outcome waits for the press; the click cancels, and nothing is switched or stored. Pressed and
    // released off the button (no cancel), the outcome that waited goes on and the tabs are switched on.
    void cancelPressedAsTheCheckFinishesWins() {
        WindowDesk desk;
        QAction* toggle = desk.controller.menuBar()->findChild<QAction*>(QStringLiteral("toggleTabs"));
        QVERIFY(toggle);
        EditCheck& checks = desk.controller.layout().checks;
        const std::string before = desk.session().project()->data();
        const size_t steps = desk.session().history().undoGroups();
        // The toggle with its sheet painted, its check ended and its outcome queued; returns the held button.
        const auto finishedWhilePressed = [&]() -> QPushButton* {
            toggle->trigger();
            CAMSheet* sheet = desk.sheet();
            if (!sheet) return nullptr;
            if (!QTest::qWaitFor([&] { return sheet->painted(); })) return nullptr;
            QCoreApplication::sendPostedEvents();  // the check starts once the sheet has painted
            checks.waitForWorker();
            auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("camCancel"));
            QTest::mousePress(cancel, Qt::LeftButton);
            QCoreApplication::sendPostedEvents();  // the outcome arrives while the button is down
            return cancel;
        };

        QPushButton* cancel = finishedWhilePressed();
        QVERIFY(cancel);
        QVERIFY(desk.sheet());
        QVERIFY(desk.session().project()->data() == before);
        shoot(desk.sheet(), "tabs-check-cancel-pressed.png");
        QTest::mouseRelease(cancel, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!desk.sheet());
        QVERIFY(!tabsOn(desk.session().project()->operations().at(0)));
        QVERIFY(desk.session().project()->data() == before);
        QCOMPARE(desk.session().history().undoGroups(), steps);

        cancel = finishedWhilePressed();
        QVERIFY(cancel);
        QVERIFY(desk.session().project()->data() == before);
        QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-10, -10));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!desk.sheet());
        QVERIFY(tabsOn(desk.session().project()->operations().at(0)));
        QCOMPARE(desk.session().history().undoName(), std::string("Włącz mostki"));
        QCOMPARE(desk.session().history().undoGroups(), steps + 1);
        QVERIFY(desk.headless.alerts.shown.empty());
    }

    // "Tak — mostki włączone" in the inspector's row of the large profile: the same sheet and check, the
    // row's edit made once the check passed.
    void tabsSwitchedOnFromTheInspectorBehindTheSheet() {
        WindowDesk desk;
        Inspector& inspector = desk.controller.leftPanel()->inspector();
        size_t row = inspector.rows().size();
        for (size_t i = 0; i < inspector.rows().size(); ++i)
            if (inspector.rows()[i].key == "TabsOnOff") row = i;
        QVERIFY(row < inspector.rows().size());
        const std::string before = desk.session().project()->data();
        SheetWatch watch([&] { return desk.sheet() != nullptr; },
                         [&] { return desk.session().project()->data() == before; });
        inspector.commit(row, "1");
        QVERIFY(desk.sheet());
        QCOMPARE(desk.sheet()->findChild<QLabel*>(QStringLiteral("camSheetText"))->text(),
                 QStringLiteral("Sprawdzanie mostków na profilach…"));
        QTRY_VERIFY_WITH_TIMEOUT(!desk.sheet(), 120000);
        watch.timer.stop();
        QVERIFY(watch.turnsWhileChecking > 0);
        QVERIFY(watch.storedNothing);
        QVERIFY(tabsOn(desk.session().project()->operations().at(0)));
        QCOMPARE(desk.session().history().undoName(), std::string("Zmiana parametru"));
        QVERIFY(desk.headless.alerts.shown.empty());
    }
};

QV_GUI_TEST(EditChecksTest)

}  // namespace qv::test

#include "EditChecksTest.moc"
