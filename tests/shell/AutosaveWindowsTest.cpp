// The autosave and help windows as a user meets them: the recovery question, the credits window, the
// autosave timer ticking while a modal dialog is open, and the menu items that reach these commands.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/AutosaveTestSupport.h"
#include "app/HelpCommands.h"
#include "app/Links.h"
#include "platform/LinkOpener.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtLinkOpener.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/QtTimers.h"
#include "shell/AppController.h"
#include "shell/CreditsWindow.h"

namespace qv::test {

namespace {

// Runs `act` on the first modal dialog that opens; closes any left open after a few seconds so that a
// failing test cannot hang.
void whenModalOpens(const std::function<void(QWidget*)>& act) {
    // Call this before the code that opens the dialog: a modal dialog blocks its caller, and the
    // timer then fires from the dialog's own event loop. The timer has no parent and outlives this
    // function, so it has to delete itself.
    auto* poll = new QTimer();
    poll->setInterval(20);
    // Shared because the lambda still reads the clock after this function has returned.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    // `act` is captured by copy, since the caller's temporary is gone by the first tick. Passing
    // `poll` as the context ties the connection to the timer's lifetime.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, started] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopping before `act` runs keeps a later tick from calling it a second time if it
            // enters an event loop. Deletion is deferred because this lambda is running from the
            // timer's own signal.
            poll->deleteLater();
            poll->stop();
            act(modal);
        } else if (started->elapsed() > 5000) {
            poll->deleteLater();
            poll->stop();
        }
    });
    poll->start();
}

// Accepts the title as written or as `uiText` renders it, and returns the first match. The result
// is null when no button matches, so check it before use.
QPushButton* buttonTitled(QWidget* dialog, const QString& title) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == title || button->text() == uiText(title.toStdString())) return button;
    return nullptr;
}

// The headless services with the desktop's own alert boxes.
PlatformServices withAlerts(const PlatformServices& services, Alerts& alerts) {
    // The fields are filled by position, so this list must follow the member order of
    // PlatformServices. Callers declare their alerts before the session, so the session is
    // destroyed first.
    return {alerts, services.form, services.dialogs, services.panels, services.timers, services.mainThread, services.clipboard,
            services.links};
}

}  // namespace

// Qt Test runs each private slot as a separate test. Tests that open a real modal box set up its
// handler or timer first, because the call that shows the box returns only once the box has
// closed.
class AutosaveWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void recoveryQuestion() {
        AutosaveFixture f;
        // The 3 comes back twice: as "3 obiekty" in the question and as three shapes in the
        // recovered project.
        f.leaveCopy("plyta.qvx", "/home/jan/projekty/plyta.qvx", 3);
        QtAlerts alerts;
        DocumentSession session(withAlerts(f.platform.services(), alerts), f.settings);
        bool seen = false;
        // A failed QVERIFY in this lambda leaves only the lambda, not the test. That is why `seen`
        // is set after the checks and verified again outside.
        whenModalOpens([&seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Odzyskać niezapisany projekt?"));
            QVERIFY(box->informativeText().contains(QStringLiteral("„plyta.qvx”")));
            QVERIFY(box->informativeText().contains(QStringLiteral("(3 obiekty, 0 operacji).\nOryginalny plik: ")));
            QVERIFY(buttonTitled(box, QStringLiteral("Odrzuć")));
            QVERIFY(buttonTitled(box, QStringLiteral("Zachowaj kopię i pomiń")));
            QPushButton* recover = buttonTitled(box, QStringLiteral("Odzyskaj"));
            QVERIFY(recover);
            QVERIFY(recover->isDefault());
            const QImage image = box->grab().toImage();
            QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/recovery-question.png")));
            seen = true;
            // The click ends the modal loop, which lets offerCrashRecovery return with the copy
            // accepted.
            recover->click();
        });
        QVERIFY(session.autosave().offerCrashRecovery());
        QVERIFY(seen);
        QCOMPARE(session.project()->shapes().size(), size_t(3));
    }

    void aboutBox() {
        SessionFixture f;
        QtAlerts alerts;
        DocumentSession session(withAlerts(f.platform.services(), alerts), f.settings);
        bool seen = false;
        whenModalOpens([&seen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Quorvane 0.5"));
            QVERIFY(box->informativeText().startsWith(QStringLiteral("Natywny edytor CAD/CAM dla Linuksa.\n")));
            QVERIFY(box->grab().toImage().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/about-box.png")));
            seen = true;
            box->close();
        });
        about(session);
        QVERIFY(seen);
    }

    void launchWithARecoveredCopy() {
        AutosaveFixture f;
        f.leaveCopy("plyta.qvx", std::nullopt);
        HeadlessPlatform platform;
        AppController controller(platform.services());
        // The answer is an index into the buttons and must be queued before start(), which asks
        // the question during launch.
        platform.alerts.answers = {0};  // "Odzyskaj"
        controller.start({"quorvane"});
        // windowTitle() returns the raw "[*]" placeholder; Qt shows an asterisk there only while
        // the window is marked modified, hence the separate check below.
        QCOMPARE(controller.window()->windowTitle(), QStringLiteral("plyta[*] — Quorvane 0.5"));
        QVERIFY(controller.window()->isWindowModified());
        // Only the two ends of the message are compared, leaving the text in the brackets
        // unchecked.
        QVERIFY(controller.status()->text().startsWith(QStringLiteral("Odzyskano projekt z autozapisu (")));
        QVERIFY(controller.status()->text().endsWith(QStringLiteral("). Zapisz go (Ctrl+S), aby zachować zmiany.")));
        QCOMPARE(platform.timers.running().size(), size_t(1));
    }

    void creditsWindow() {
        const std::vector<std::string> paragraphs = creditsParagraphs();
        QCOMPARE(paragraphs.size(), size_t(5));
        // With a null parent, the unique_ptr is the sole owner, so visibility and result can still
        // be read after the dialog closes.
        std::unique_ptr<QDialog> dialog(buildCreditsWindow(creditsText(paragraphs), nullptr));
        // show() rather than exec() keeps control in the test. The size and scroll bar checks wait
        // until the window is exposed and laid out.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Licencje i podziękowania"));
        auto* view = dialog->findChild<QTextEdit*>(QStringLiteral("creditsText"));
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(520, 320));
        QVERIFY(view->isReadOnly());
        QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(view->verticalScrollBar()->maximum() > 0);  // the licence is longer than the view
        QCOMPARE(view->font().pointSizeF(), 11.0);
        QVERIFY(view->toPlainText().startsWith(QString::fromStdString(paragraphs[0])));
        QVERIFY(view->toPlainText().contains(QStringLiteral("Clipper 6.4.2")));
        // Lines wrap inside the view: nothing runs off to the right.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QPushButton* close = buttonTitled(dialog.get(), QStringLiteral("Zamknij"));
        QVERIFY(close);
        const QImage image = dialog->grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/credits-window.png")));
        close->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void timerTicksInsideAModalDialog() {
        QtTimers timers;
        QtAlerts alerts;
        int ticksInside = 0;
        const Timers::ID id = timers.start(std::chrono::milliseconds(10), true, [&ticksInside] {
            // Ticks count only while a modal box is open. The third closes it, so later ticks
            // return here and the total stays at 3; if the fallback closes the box instead, the
            // total is lower and the final comparison fails.
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            if (++ticksInside == 3) modal->close();
        });
        // Should the timer not tick, this closes the box so the test ends.
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        fallback.start(5000);
        alerts.run({AlertStyle::informational, "Czekam", "", {"OK"}});
        // The callback holds a reference to `ticksInside`, so the timer is stopped before that
        // local goes away.
        timers.stop(id);
        QCOMPARE(ticksInside, 3);
    }

    void menuItemsReachTheCommands() {
        AutosaveFixture f;
        HeadlessPlatform platform;
        AppController controller(platform.services());
        controller.makeMenu();
        controller.makeWindow();
        for (const auto& [menu, title] : std::vector<std::pair<QString, QString>>{
                 {"Plik", "Autozapis…"}, {"Plik", "Pokaż folder autozapisu"}, {"Plik", "Raport projektu"},
                 {"Pomoc", "Instrukcja obsługi"}, {"Pomoc", "Licencje i podziękowania"}, {"Pomoc", "Strona Quorvane"},
                 {"Pomoc", "Zgłoś błąd…"}, {"Pomoc", "O programie Quorvane"}, {"Quorvane", "O programie"}}) {
            // A null action fails the check as a disabled one does, and the message names the menu
            // path.
            QAction* action = controller.action(menu, title);
            QVERIFY2(action && action->isEnabled(), qPrintable(menu + " → " + title));
        }
        controller.action(QStringLiteral("Pomoc"), QStringLiteral("Zgłoś błąd…"))->trigger();
        controller.action(QStringLiteral("Pomoc"), QStringLiteral("Strona Quorvane"))->trigger();
        controller.action(QStringLiteral("Plik"), QStringLiteral("Pokaż folder autozapisu"))->trigger();
        // The whole list is compared, so the links must match the three triggers above in order,
        // with nothing extra opened.
        QCOMPARE(platform.links.opened,
                 (std::vector<std::string>{*Links::bugReportURL(), Links::website(), fileURL(f.store.dir)}));
        controller.action(QStringLiteral("Quorvane"), QStringLiteral("O programie"))->trigger();
        QCOMPARE(QString::fromStdString(platform.alerts.shown.back().message), QStringLiteral("Quorvane 0.5"));
        // Queued before the trigger because the form is answered while the command runs; "0" turns
        // autosave off.
        platform.form.answers = {std::vector<std::string>{"0"}};
        controller.action(QStringLiteral("Plik"), QStringLiteral("Autozapis…"))->trigger();
        QCOMPARE(controller.status()->text(), QStringLiteral("Autozapis wyłączony."));
        // This uses the desktop opener, not the headless one: a host containing a space must be
        // refused with false.
        QVERIFY(!QtLinkOpener().open("http://a b"));
    }
};

QV_GUI_TEST(AutosaveWindowsTest)

}  // namespace qv::test

#include "AutosaveWindowsTest.moc"
