// The setup dialogs whose check of the values grows with the drawing: the V-carve dialog over a 200-character
// line and the holding-tabs dialog over a profile of 20,000 points check on a worker while the window's event
// loop turns, show that they are checking, take "Anuluj" meanwhile, and show a refusal or close when the
// outcome arrives. Each writes screenshots of the busy state and of the refusal into the build folder.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "app/DocumentSession.h"
#include "app/SetupCommands.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/TextOutline.h"
#include "camsetup/gui/SetupDialogs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtTimers.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

void shootCheck(QWidget* widget, const std::string& name) {
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromStdString(name)));
}

template <class Widget>
Widget* named(QWidget* dialog, const QString& name) {
    return dialog->findChild<Widget*>(name);
}

void typeInto(QWidget* dialog, const char* key, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("field_") + QLatin1String(key));
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

QPushButton* cancelButton(QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    for (QAbstractButton* button : buttons->buttons())
        if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// What the dialog shows while its check runs: the check's line and the busy bar, the apply button and the
// fields disabled, "Anuluj" enabled.
bool showsChecking(ModelDialog& dialog, const QString& line) {
    auto* progress = named<QLabel>(&dialog, QStringLiteral("dialogProgress"));
    auto* busy = named<QProgressBar>(&dialog, QStringLiteral("dialogBusy"));
    auto* apply = named<QPushButton>(&dialog, QStringLiteral("dialogApply"));
    bool fieldsOff = true;
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) fieldsOff = fieldsOff && !field->isEnabled();
    return dialog.checking() && progress && progress->isVisible() && progress->text() == line && busy &&
           busy->isVisible() && apply && !apply->isEnabled() && fieldsOff && cancelButton(&dialog)->isEnabled() &&
           !named<QLabel>(&dialog, QStringLiteral("dialogProblem"))->isVisible();
}

// 200 characters of lettering, 20 mm high, and a dot too small for the first loop at the default step.
struct LongLine {
    std::vector<std::vector<V>> outlines;
    VCarveJob job{0, "Napis", {}, {}, true};
    std::string dotId;

    LongLine() {
        std::string text;
        while (text.size() < 200) text += "Quorvane: V-carving 40 znakow, 20 mm! OK";
        text.resize(200);
        outlines = TextOutline::rings(text, "Helvetica", 20, V(0, 0));
        std::vector<V> dot;
        for (int i = 0; i < 16; ++i) dot.emplace_back(-10 + 0.025 * std::cos(i * M_PI / 8), 0.025 * std::sin(i * M_PI / 8));
        outlines.push_back(dot);
        for (size_t i = 1; i <= outlines.size(); ++i) job.ids.push_back(std::to_string(i));
        dotId = job.ids.back();
        job.settings.tool = 0;
    }
};

// Counts the event loop's turns while the dialog checks.
struct TurnCounter {
    QTimer timer;
    int whileChecking = 0;
    explicit TurnCounter(const std::function<bool()>& checking) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this, checking] {
            if (checking()) ++whileChecking;
        });
        timer.start();
    }
};

// Shows the dialog with its checks on the pool and presses "Generuj i pokaż 3D": its check runs; `accepted`
// counts the dialog's acceptances.
void startCheck(VCarveDialog& dialog, WorkerPool& pool, MainThread& mainThread, int& accepted) {
    dialog.checkOn(pool, mainThread);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QObject::connect(&dialog, &QDialog::accepted, [&accepted] { ++accepted; });
    QTest::mouseClick(named<QPushButton>(&dialog, QStringLiteral("dialogApply")), Qt::LeftButton);
    QVERIFY(dialog.checking());
}

}  // namespace

class SetupDialogChecksTest : public QObject {
    Q_OBJECT

private slots:
    // The contours of a long line are checked on the worker: the loop keeps turning, the dialog shows the
    // check, the refusal arrives and stands next to the fields; corrected values close the dialog.
    void vcarveChecksALongLineOnAWorker() {
        // The hand-off outlives the pool, whose worker may still post to it when the test ends early.
        QtMainThread mainThread;
        WorkerPool pool(1);
        const LongLine line;
        VCarveForm model(line.job, ToolLibrary::defaults(), line.outlines);
        VCarveDialog dialog(model, nullptr);
        dialog.checkOn(pool, mainThread);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        int accepted = 0;
        connect(&dialog, &QDialog::accepted, [&] { ++accepted; });
        TurnCounter turns([&] { return dialog.checking(); });

        auto* generate = named<QPushButton>(&dialog, QStringLiteral("dialogApply"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QVERIFY(showsChecking(dialog, QStringLiteral("Sprawdzanie konturów…")));
        shootCheck(&dialog, "vcarve-check-busy.png");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.checking(), 120000);
        QVERIFY(turns.whileChecking > 0);
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted, 0);
        auto* problem = named<QLabel>(&dialog, QStringLiteral("dialogProblem"));
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QString::fromStdString("Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich "
                                                         "nie wycięto: #" + line.dotId + ". Pierwsza pętla biegnie pół "
                                                         "kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania."));
        QVERIFY(!named<QLabel>(&dialog, QStringLiteral("dialogProgress"))->isVisible());
        QVERIFY(generate->isEnabled());
        QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("field_step"))->isEnabled());
        shootCheck(&dialog, "vcarve-check-refused.png");

        typeInto(&dialog, "step", QStringLiteral("0,04"));
        turns.whileChecking = 0;
        QTest::mouseClick(generate, Qt::LeftButton);
        QVERIFY(dialog.checking());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.checking(), 120000);
        QVERIFY(turns.whileChecking > 0);
        QCOMPARE(accepted, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(model.apply().settings.step, 0.04);
    }

    // "Anuluj" during the check closes the dialog at once, and the check's outcome, arriving later, is
    // dropped; so is the outcome of a check whose dialog was closed and deleted.
    void vcarveCheckCancelledOrItsDialogGone() {
        // The hand-off outlives the pool, whose worker may still post to it when the test ends early.
        QtMainThread mainThread;
        WorkerPool pool(1);
        const LongLine line;
        VCarveForm model(line.job, ToolLibrary::defaults(), line.outlines);
        {
            VCarveDialog dialog(model, nullptr);
            int accepted = 0;
            startCheck(dialog, pool, mainThread, accepted);
            QTest::mouseClick(cancelButton(&dialog), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.checking());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            pool.waitIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(accepted, 0);
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!named<QLabel>(&dialog, QStringLiteral("dialogProblem"))->isVisible());
        }
        auto gone = std::make_unique<VCarveDialog>(model, nullptr);
        gone->checkOn(pool, mainThread);
        gone->show();
        QVERIFY(QTest::qWaitForWindowExposed(gone.get()));
        QTest::mouseClick(named<QPushButton>(gone.get(), QStringLiteral("dialogApply")), Qt::LeftButton);
        QVERIFY(gone->checking());
        gone.reset();
        pool.waitIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // "Anuluj" pressed just as the contour check finishes, driven by events (the worker has ended and its
    // outcome waits on the window's queue when the button goes down): the outcome waits for the press and the
    // click closes the dialog rejected. Released off the button, the outcome that waited goes on: the
    // refusal stands in the dialog.
    void vcarveCancelPressedAsTheCheckFinishesWins() {
        QtMainThread mainThread;
        WorkerPool pool(1);
        const LongLine line;
        VCarveForm model(line.job, ToolLibrary::defaults(), line.outlines);
        for (const bool cancelled : {true, false}) {
            VCarveDialog dialog(model, nullptr);
            int accepted = 0;
            startCheck(dialog, pool, mainThread, accepted);
            pool.waitIdle();
            QPushButton* cancel = cancelButton(&dialog);
            QTest::mousePress(cancel, Qt::LeftButton);
            QCoreApplication::sendPostedEvents();
            QVERIFY(!dialog.checking());
            QVERIFY(dialog.isVisible());
            QVERIFY(!named<QLabel>(&dialog, QStringLiteral("dialogProblem"))->isVisible());
            if (cancelled) {
                QTest::mouseRelease(cancel, Qt::LeftButton);
                QCoreApplication::sendPostedEvents();
                QVERIFY(!dialog.isVisible());
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
            } else {
                QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-10, -10));
                QCoreApplication::sendPostedEvents();
                QVERIFY(dialog.isVisible());
                QVERIFY(named<QLabel>(&dialog, QStringLiteral("dialogProblem"))->isVisible());
            }
            QCOMPARE(accepted, 0);
        }
    }

    // The command over a profile of 20,000 points, with the desktop's dialogs: the tabs are checked against
    // the profile on the dialogs' worker; the covering tabs are refused in the dialog with the document
    // untouched, the corrected ones written when their check passes. The check's line in English as well.
    void holdingTabsCheckALargeProfileOnAWorker() {
        for (const char* code : {"pl", "en"}) {
            const LanguageScope language(code);
            TempFolder folder;
            HeadlessPlatform headless;
            QtMainThread mainThread;
            QtModelDialogs dialogs(mainThread);
            dialogs.add<HoldingTabsForm, HoldingTabsDialog>();
            Settings settings(folder / "settings.json");
            DocumentSession session({headless.alerts, headless.form, dialogs, headless.panels, headless.timers, mainThread,
                                     headless.clipboard, headless.links},
                                    settings);
            ToolLibrary library(folder / "narzedzia.json");
            Project project = Project::blank();
            std::vector<V> wavy;
            for (int i = 0; i < 20000; ++i) {
                const double t = 2 * M_PI * i / 20000, r = 120 + 4 * std::sin(37 * t);
                wavy.emplace_back(r * std::cos(t), r * std::sin(t));
            }
            const std::string outline = project.addPolyline(wavy, true);
            CAMSettings values;
            values.tool = 1;
            const Operation profile = createOperation(project, "profile", {outline}, values, false, library.snapshot());
            const xmlNode* element = profile.node();
            session.setProject(std::make_unique<Project>(std::move(project)));
            session.update();
            const std::string before = session.project()->data();
            CAMRunner runner(session, library);
            SetupCommands commands(session, library, runner);

            // A person at the dialog: covering tabs first, then the defaults again.
            const bool english = std::string(code) == "en";
            const QString line = english ? QStringLiteral("Checking the tabs on the profiles…")
                                         : QStringLiteral("Sprawdzanie mostków na profilach…");
            int stage = 0, turnsWhileChecking = 0;
            bool busyShown = false, untouchedWhenRefused = false;
            QString refusal;
            QTimer person;
            person.setInterval(0);
            connect(&person, &QTimer::timeout, [&] {
                auto* dialog = qobject_cast<ModelDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                if (dialog->checking()) {
                    ++turnsWhileChecking;
                    return;
                }
                auto* apply = named<QPushButton>(dialog, QStringLiteral("dialogApply"));
                if (stage == 0) {
                    typeInto(dialog, "width", QStringLiteral("3"));
                    typeInto(dialog, "minimum", QStringLiteral("1000"));
                    typeInto(dialog, "maximum", QStringLiteral("1000"));
                    QTest::mouseClick(apply, Qt::LeftButton);
                    busyShown = showsChecking(*dialog, line);
                    shootCheck(dialog, english ? "holding-tabs-check-busy-en.png" : "holding-tabs-check-busy.png");
                    stage = 1;
                } else if (stage == 1) {
                    refusal = named<QLabel>(dialog, QStringLiteral("dialogProblem"))->text();
                    untouchedWhenRefused = session.project()->data() == before;
                    shootCheck(dialog, english ? "holding-tabs-check-refused-en.png" : "holding-tabs-check-refused.png");
                    typeInto(dialog, "minimum", QStringLiteral("4"));
                    typeInto(dialog, "maximum", QStringLiteral("8"));
                    QTest::mouseClick(apply, Qt::LeftButton);
                    stage = 2;
                }
            });
            person.start();
            commands.configureTabs({element});
            person.stop();

            QCOMPARE(stage, 2);
            QVERIFY(busyShown);
            QVERIFY(turnsWhileChecking > 0);
            QVERIFY(untouchedWhenRefused);
            const std::string name = session.project()->operations().at(0).name();
            QVERIFY2(refusal.startsWith(QString::fromStdString(english ? "Operation " + name + ": " : "Operacja " + name + ": ")),
                     qPrintable(refusal));
            const xmlNode* tabs = child(session.project()->operations().at(0).node(), "HoldingTabs");
            QVERIFY(tabs);
            QCOMPARE(text(tabs, "MaximumTabs"), std::string("8"));
            QCOMPARE(text(tabs, "Width"), std::string("3"));
            QCOMPARE(session.history().undoName(), std::string("Mostki mocujące"));
            runner.waitForWorkers();
        }
    }
};

QV_GUI_TEST(SetupDialogChecksTest)

}  // namespace qv::test

#include "SetupDialogChecksTest.moc"
