// The interface in another language: every text of the main window, its alerts and forms from a table
// while edited values stay as they are, no routing for Polish, and the language menu with its restart.
#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Graphemes.h"
#include "platform/Loc.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/QtDialogs.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

namespace fs = std::filesystem;

struct LanguageMenuShell {
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    LanguageMenuShell() { controller.start({"quorvane"}); }
    DocumentSession& session() { return controller.session(); }
};

// Every text a user reads in the window, in a fixed order: menu titles and items with their tooltips
// (submenus included), the window title, labels, buttons and tooltips of the widgets. Editable fields
// are left out: they show values.
QStringList shownTexts(AppController& controller) {
    QStringList texts;
    std::function<void(const QList<QAction*>&)> actions = [&](const QList<QAction*>& list) {
        for (QAction* action : list) {
            if (action->isSeparator()) continue;
            texts << action->text();
            if (!action->toolTip().isEmpty() && action->toolTip() != action->text()) texts << action->toolTip();
            if (action->menu()) {
                texts << action->menu()->title();
                actions(action->menu()->actions());
            }
        }
    };
    actions(controller.menuBar()->actions());
    texts << controller.window()->windowTitle().remove(QStringLiteral("[*]"));
    for (QWidget* widget : controller.window()->findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty()) texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    }
    return texts;
}

QString marked(const QString& text) { return QStringLiteral("«") + text + QStringLiteral("»"); }

// Runs `inspect` on the modal dialog as soon as it is up, then closes it.
void whenShown(std::function<void(QWidget*)> inspect) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        inspect(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
    });
}

// The drafting overlay's box while a rectangle is drawn: the tool's hint and the live sizes.
QImage draftingBox(AppController& controller) {
    DrawingView* canvas = controller.drawingView();
    canvas->state().draft.begin(DraftMode::rectangle);
    canvas->state().draft.click(V(10, 10, 0));
    canvas->state().draft.updateCursor(V(40, 30, 0));
    return canvas->grab().toImage().copy(QRect(10, 10, canvas->width() - 90, 19 * 2 + 12));
}

QAction* entry(QMenu* menu, const QString& code) {
    for (QAction* action : menu->actions())
        if (action->data().toString() == code) return action;
    return nullptr;
}

}  // namespace

class LanguageMenuTest : public QObject {
    Q_OBJECT

    TempFolder temp_;
    fs::path tables() const { return temp_ / "Jezyki"; }

private slots:
    void initTestCase() {
        fs::create_directories(tables());
        writeAll(tables() / "de.json", R"({"Zapisz": "Speichern", "Plik": "Datei"})");
        writeAll(tables() / "fr.json", "{}");
        writeAll(tables() / "xx.json", "{}");
        Settings::shared().remove("lastDocumentPath");
    }
    void cleanup() { Settings::shared().remove("ui.language"); }

    void polishRoutesNothing() {
        Settings::shared().setValue("ui.language", "pl");
        QVERIFY(!Loc::install(Settings::shared(), {"de_DE.UTF-8"}, tables()));
        QVERIFY(!LocTranslator::installIfNeeded());
        QCOMPARE(QCoreApplication::translate("AppController", "Zapisz"), QStringLiteral("Zapisz"));
        LanguageMenuShell shell;
        QVERIFY(shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Zapisz")));
    }

    void menuListsPolishAndTheLanguagesWithATable() {
        LanguageMenuShell shell;
        std::unique_ptr<QMenu> menu(shell.controller.languageMenu(nullptr, tables()));
        QStringList titles, codes;
        for (QAction* action : menu->actions()) {
            titles << action->text();
            codes << action->data().toString();
            QCOMPARE(action->isChecked(), action->data().toString() == QStringLiteral("pl"));
            QVERIFY(action->shortcut().isEmpty());
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Polski"), QStringLiteral("Deutsch"), QStringLiteral("Français")}));
        QCOMPARE(codes, (QStringList{QStringLiteral("pl"), QStringLiteral("de"), QStringLiteral("fr")}));
        std::unique_ptr<QMenu> none(shell.controller.languageMenu(nullptr, std::nullopt));
        QCOMPARE(none->actions().size(), 1);
        QCOMPARE(none->actions().front()->text(), QStringLiteral("Polski"));

        // In the window: an enabled item of the application menu, just before quitting.
        QAction* item = shell.controller.action(QStringLiteral("Quorvane"), QStringLiteral("Język / Language"));
        QVERIFY(item && item->isEnabled() && item->menu());
        QCOMPARE(item->menu()->actions().front()->text(), QStringLiteral("Polski"));
        const QList<QAction*> all = qobject_cast<QWidget*>(item->parent())->actions();
        const qsizetype at = all.indexOf(item);
        QVERIFY(all[at - 1]->isSeparator() && all[at + 1]->isSeparator());
        QCOMPARE(all[at + 2]->text(), QStringLiteral("Zakończ Quorvane"));

        // A screenshot of the submenu as it opens.
        menu->popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        QVERIFY(menu->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/language-menu.png")));
    }

    void laterKeepsRunning() {
        LanguageMenuShell shell;
        std::vector<QString> started;
        shell.controller.startProgram = [&](const QString& program) {
            started.push_back(program);
            return true;
        };
        std::unique_ptr<QMenu> menu(shell.controller.languageMenu(nullptr, tables()));
        shell.platform.alerts.answers = {1};
        entry(menu.get(), QStringLiteral("de"))->trigger();
        QCOMPARE(Settings::shared().string("ui.language"), std::optional<std::string>("de"));
        QCOMPARE(shell.platform.alerts.shown.size(), size_t{1});
        const AlertRequest& asked = shell.platform.alerts.shown.front();
        QCOMPARE(asked.message, std::string("Język zostanie zmieniony po ponownym uruchomieniu Quorvane."));
        QCOMPARE(asked.informative, std::string("Deutsch"));
        QCOMPARE(asked.buttons, (std::vector<std::string>{"Uruchom ponownie", "Później"}));
        QVERIFY(started.empty());
        QVERIFY(!shell.controller.quitting());
        // The running language keeps the check mark.
        QVERIFY(entry(menu.get(), QStringLiteral("pl"))->isChecked());
        QVERIFY(!entry(menu.get(), QStringLiteral("de"))->isChecked());

        // An entry without a code does nothing.
        QAction stray(QStringLiteral("?"));
        stray.setData(7);
        shell.controller.chooseLanguage(&stray);
        QCOMPARE(shell.platform.alerts.shown.size(), size_t{1});
    }

    void restartAsksAboutChangesOnceThenStartsTheProgram() {
        {
            // Cancelling the unsaved-changes question keeps the program running.
            LanguageMenuShell shell;
            bool started = false;
            shell.controller.startProgram = [&](const QString&) { return started = true; };
            QVERIFY(shell.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 1); }));
            std::unique_ptr<QMenu> menu(shell.controller.languageMenu(nullptr, tables()));
            shell.platform.alerts.answers = {0, 1};
            entry(menu.get(), QStringLiteral("fr"))->trigger();
            QCOMPARE(shell.platform.alerts.shown.size(), size_t{2});
            QCOMPARE(shell.platform.alerts.shown[1].message, std::string("Zapisać zmiany w projekcie?"));
            QVERIFY(!started);
            QVERIFY(!shell.controller.quitting());
            QCOMPARE(Settings::shared().string("ui.language"), std::optional<std::string>("fr"));
        }
        LanguageMenuShell shell;
        std::vector<QString> started;
        shell.controller.startProgram = [&](const QString& program) {
            started.push_back(program);
            return false;  // a failure to start does not stop the quit
        };
        QVERIFY(shell.session().mutate("Dodaj okrąg", [](Project& p) { p.addCircle(V(0, 0), 1); }));
        std::unique_ptr<QMenu> menu(shell.controller.languageMenu(nullptr, tables()));
        shell.platform.alerts.answers = {0, 2};
        entry(menu.get(), QStringLiteral("de"))->trigger();
        // The language question and the unsaved-changes question, once.
        QCOMPARE(shell.platform.alerts.shown.size(), size_t{2});
        QCOMPARE(started.size(), size_t{1});
        QCOMPARE(started.front(), QCoreApplication::applicationFilePath());
        QVERIFY(QDir::isAbsolutePath(started.front()));
        QVERIFY(shell.controller.quitting());
    }

    // Last: the process stays in the other language.
    void everyWindowTextIsTranslatedButEditedValues() {
        QImage polishCanvas, polishBox;
        QStringList polish;
        {
            LanguageMenuShell shell;
            shell.controller.window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
            polish = shownTexts(shell.controller);
            polishCanvas = shell.controller.canvas()->grab().toImage();
            polishBox = draftingBox(shell.controller);
        }
        QVERIFY(polish.size() > 100);
        // A table with every text of the window that holds a letter, and a few alert and form texts.
        nlohmann::json table = nlohmann::json::object();
        for (const QString& text : polish)
            if (Graphemes::containsLetter(text.toStdString())) table[text.toStdString()] = marked(text).toStdString();
        for (const char* text : {"Zapisać zmiany w projekcie?", "Niezapisane zmiany zostaną utracone.", "Zapisz", "Anuluj",
                                 "Odrzuć zmiany", "Szerokość", "Nowy prostokąt", "Zastosuj", "Nowy projekt", DrawingView::helpText})
            table[text] = marked(QString::fromUtf8(text)).toStdString();
        table["Szerokość: %@  •  Wysokość: %@"] = "Width: %@  •  Height: %@";
        writeAll(tables() / "de.json", table.dump());
        Settings::shared().setValue("ui.language", "de");
        QVERIFY(Loc::install(Settings::shared(), {}, tables()));
        LocTranslator* translator = LocTranslator::installIfNeeded();
        QVERIFY(translator);
        // A second start-up call installs nothing more.
        QVERIFY(Loc::install(Settings::shared(), {}, tables()));
        QCOMPARE(LocTranslator::installIfNeeded(), translator);
        QCOMPARE(QCoreApplication::translate("AppController", "Zapisz"), marked(QStringLiteral("Zapisz")));
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));

        LanguageMenuShell shell;
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        const QStringList shown = shownTexts(shell.controller);
        QCOMPARE(shown.size(), polish.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Each language keeps its own name in the language menu, and a unit symbol stays as it is.
            const bool languageName = std::any_of(Loc::languages.begin(), Loc::languages.end(),
                                                  [&](const Loc::Language& l) { return polish[i] == QString::fromUtf8(l.name.data(), static_cast<qsizetype>(l.name.size())); }) ||
                                      polish[i].trimmed() == QStringLiteral("mm");
            QString expected = table.contains(polish[i].toStdString()) && !languageName ? marked(polish[i]) : polish[i];
            // The window title: the document's name as it is, the name of a new project translated.
            const QString suffix = QString::fromStdString(DocumentSession::windowTitleSuffix);
            if (polish[i] == QStringLiteral("Nowy projekt") + suffix) expected = marked(QStringLiteral("Nowy projekt")) + suffix;
            QCOMPARE(shown[i], expected);
        }
        // The canvas paints its help line translated.
        QVERIFY(shell.controller.canvas()->grab().toImage() != polishCanvas);
        // The live sizes of the drafting overlay are drawn translated too.
        const QImage box = draftingBox(shell.controller);
        QVERIFY(box != polishBox);
        QVERIFY(box.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-box-translated.png")));
        QVERIFY(shell.controller.window()->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/window-translated.png")));

        // An alert: message, explanation and buttons.
        QtAlerts alerts;
        whenShown([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->text(), marked(QStringLiteral("Zapisać zmiany w projekcie?")));
            QCOMPARE(box->informativeText(), marked(QStringLiteral("Niezapisane zmiany zostaną utracone.")));
            QStringList buttons;
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            buttons.sort();
            QStringList expected{marked(QStringLiteral("Zapisz")), marked(QStringLiteral("Anuluj")), marked(QStringLiteral("Odrzuć zmiany"))};
            expected.sort();
            QCOMPARE(buttons, expected);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // Escape still answers the cancel button, found by its Polish text.
        QCOMPARE(alerts.run({AlertStyle::informational, "Zapisać zmiany w projekcie?", "Niezapisane zmiany zostaną utracone.",
                             {"Zapisz", "Anuluj", "Odrzuć zmiany"}}),
                 1);

        // A form: the label and buttons translated, the value in the field exactly as given.
        std::unique_ptr<QDialog> form(QtInputForm::build({"Nowy prostokąt", "", {{"Szerokość", "Zapisz"}}}, nullptr));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), marked(QStringLiteral("Nowy prostokąt")));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("formLabel0"))->text(), marked(QStringLiteral("Szerokość")));
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("formField0"))->text(), QStringLiteral("Zapisz"));
        QCOMPARE(form->findChild<QAbstractButton*>(QStringLiteral("formApply"))->text(), marked(QStringLiteral("Zastosuj")));
        Loc::load("pl", std::nullopt);
    }
};

QV_GUI_TEST(LanguageMenuTest)

}  // namespace qv::test

#include "LanguageMenuTest.moc"
