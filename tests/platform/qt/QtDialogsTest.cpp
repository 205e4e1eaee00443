// The desktop dialogs: the input form's layout, focus and answers, and the alert's buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QDialogButtonBox>
#include <QFileDialog>

#include <filesystem>
#include <memory>
#include <string_view>

#include "GuiTestRegistry.h"
#include "platform/LanguageScope.h"
#include "generators/GeneratorRuns.h"
#include "platform/Loc.h"
#include "platform/qt/LocTranslator.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/WholeTexts.h"

namespace qv::test {

// Most of these tests meet a dialog while the call that opened it is still blocking: they queue an
// inspection with whenShown, make the call, and then check what it returned. The layout tests
// instead build the form with QtInputForm::build and show it without blocking, so they can measure
// its widgets directly. The texts are requested in Polish, and the cases for other languages
// switch the language before the dialog is built.
class QtDialogsTest : public QObject {
    Q_OBJECT

    // Runs `inspect` on the modal dialog as soon as it is up.
    static void whenShown(std::function<void(QWidget*)> inspect) {
        // The timer needs a running event loop, so it fires only inside the blocking call that
        // follows; whenShown must therefore come before that call. The function is copied because
        // whenShown has returned by then. Whatever the caller's lambda captured by reference is
        // still alive, since the caller is waiting in its own call.
        QTimer::singleShot(0, [inspect] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            // Focus and key input depend on the active window, so the inspection waits for
            // activation and not just for the dialog to exist.
            QVERIFY(QTest::qWaitForWindowActive(modal));
            // A failed QVERIFY inside the inspection returns from that function alone, so the
            // rejection below is still reached. The file panel tests count on it too: they never
            // close the dialog themselves, and the rejection is what gives them an empty answer.
            inspect(modal);
            // A failed check must not leave the dialog waiting for a person.
            if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
        });
    }

    // Every label and button text of the dialog, without the mnemonic marks.
    static QStringList visibleTexts(QWidget* dialog) {
        QStringList texts;
        for (auto* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text().remove('&');
        // Tooltips are collected as well because a tool button, such as the file dialog's Back
        // button, may show only an icon and carry its name in the tooltip.
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible()) texts << button->text().remove('&') << button->toolTip();
        return texts;
    }

private slots:
    // Qt's own file dialog in Polish: its labels and buttons come from Qt's translation, the title is short
    // and the request's message stands in a label.
    void filePanelsInPolish() {
        // Qt's texts are set when a dialog is built, so the translation has to be installed before
        // the first panel opens.
        QVERIFY(installQtTranslation("pl"));
        const QStringList english = {"Look in:", "File name:", "Files of type:", "Open", "Save", "Cancel", "Back",
                                     "Create New Folder", "Detail View", "List View", "Parent Directory"};
        struct Case {
            const char* title;
            const char* accept;
            const char* shot;
        };
        // The title and the accept button are expected separately because they can differ: the
        // save panel is titled "Zapisz" while its button reads "Zachowaj".
        const Case cases[] = {{"Otwórz", "Otwórz", "file-dialog-open.png"}, {"Zapisz", "Zachowaj", "file-dialog-save.png"}};
        for (const Case& c : cases) {
            // The string_view makes this a comparison of characters; comparing the two const char
            // pointers would compare addresses.
            const bool open = std::string_view(c.title) == "Otwórz";
            whenShown([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                // Only the dialog that Qt draws itself has child widgets to find. A native panel
                // would leave the label and button lookups below without a result.
                QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
                QCOMPARE(dialog->windowTitle(), QString::fromUtf8(c.title));
                auto* message = dialog->findChild<QLabel*>(QStringLiteral("panelMessage"));
                QVERIFY(message && message->isVisible());
                // Both requests begin with this text and differ right after it, one going on with
                // a comma and the other with a full stop, so one check serves both.
                QVERIFY(message->text().startsWith(QStringLiteral("Projekt Quorvane (.qvx)")));
                // The names "lookInLabel" and "buttonBox" belong to the widgets inside Qt's own
                // file dialog.
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Szukaj w:"));
                auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                QVERIFY(buttons);
                QStringList buttonTexts;
                for (QAbstractButton* button : buttons->buttons()) buttonTexts << button->text().remove('&');
                QVERIFY2(buttonTexts.contains(QString::fromUtf8(c.accept)), qPrintable(buttonTexts.join('|')));
                QVERIFY2(buttonTexts.contains(QStringLiteral("Anuluj")), qPrintable(buttonTexts.join('|')));
                const QStringList texts = visibleTexts(dialog);
                // The list's contains() matches whole entries, so "Open" fails the test only as
                // the full text or tooltip of a widget, not as part of a longer sentence.
                for (const QString& word : english) QVERIFY2(!texts.contains(word), qPrintable(word));
                QVERIFY(dialog->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + c.shot));
            });
            if (open) {
                QVERIFY(!QtFilePanels().open({"Projekt Quorvane (.qvx), plik CamBam (.cb), rysunek DXF albo model 3D "
                                              "STL — zapiszesz go potem jako .qvx.",
                                              {"qvx", "cb", "dxf", "stl"}}));
            } else {
                QVERIFY(!QtFilePanels().save({"Projekt Quorvane (.qvx). Plik dla CamBam: Plik → Eksportuj do CamBam "
                                              "(.cb)…",
                                              {"qvx"}, "Projekt.qvx", std::nullopt}));
            }
        }
    }

    // A panel opens over the window in front (so that a secondary window is in front again once it closes),
    // in the requested folder; with no window in front, over the window given.
    void panelsOpenOverTheWindowInFrontInTheirFolder() {
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QWidget main;
        QWidget second;
        main.show();
        second.show();
        QtFilePanels panels;
        // This window is the fallback. While another window is active, parentWindow() has to
        // prefer that one.
        panels.setParentWindow(&main);
        const std::filesystem::path directory = folder.path().toStdString();
        // Activation arrives through events, so the test waits for it before asking which window
        // is in front.
        QApplication::setActiveWindow(&second);
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QCOMPARE(panels.parentWindow(), &second);
        // Saving comes first, while the second window is still active. By the time the folder
        // panel opens there may be no active window, so its parent is not checked, only its
        // folder.
        for (const bool save : {true, false}) {
            whenShown([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog);
                // The offscreen platform gives the focus back to no window once a panel has closed.
                if (save) QCOMPARE(dialog->parentWidget(), &second);
                // Canonical paths resolve symbolic links, so a temporary folder reached through a
                // link still compares equal.
                QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
            });
            if (save) QVERIFY(!panels.save({"", {"nc"}, "plyta.nc", directory}));
            else QVERIFY(!panels.folder({"", directory}));
        }
        // With both windows hidden no window is active, which takes a few events to settle, hence
        // the retrying check. The window given must still be returned although it is hidden.
        second.hide();
        main.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
        QCOMPARE(panels.parentWindow(), &main);
    }

    void formLayoutFocusAndDefault() {
        const FormRequest request{"Nowy prostokąt", "Narożnik i rozmiar.", {{"X [in]", "0"}, {"Szerokość [in]", "2,3622"}}};
        // Built without a parent, the dialog belongs to the test, which deletes it at the end.
        QDialog* dialog = QtInputForm::build(request, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (int i = 0; i < 2; ++i) {
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("formLabel%1").arg(i));
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("formField%1").arg(i));
            QVERIFY(label && field);
            // The fields have one fixed width, however long the label or the value is.
            QCOMPARE(field->width(), 180);
            // The label reads whole: its text fits its width.
            QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        }
        // The labels share one column: the fields stand one under the other.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("formField0"))->x(),
                 dialog->findChild<QLineEdit*>(QStringLiteral("formField1"))->x());
        // The value appears exactly as it was requested, decimal comma included.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("formField1"))->text(), QStringLiteral("2,3622"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("formTitle"))->font().bold(), true);
        auto* apply = dialog->findChild<QPushButton*>(QStringLiteral("formApply"));
        QVERIFY(apply && apply->isDefault());
        QCOMPARE(apply->text(), QStringLiteral("Zastosuj"));
        // The first field has the focus without a click or a Tab, so typing can start at once.
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QLineEdit*>(QStringLiteral("formField0")));
        QVERIFY(dialog->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/input-form.png")));
        delete dialog;
    }

    // The real forms with the longest labels, in every language (pictures in Polish, English and German):
    // every label reads whole (on one line, or wrapped with all its lines shown) and no label runs under its
    // field.
    void formLabelsReadWhole() {
        std::vector<FormRequest> forms;
        // The generators' forms are taken from the program's own list, so a generator added there
        // is checked here without a change to this test.
        for (const GeneratorForm& form : generatorForms()) {
            FormRequest request{form.title, form.info, {}};
            for (const auto& [label, value] : form.fields) request.fields.push_back({label, value});
            forms.push_back(request);
        }
        // These three forms are written out by hand, so a label changed in the program has to be
        // changed here as well.
        forms.push_back({"Powiel element z obróbką", "",
                         {{"Ilość sztuk (z oryginałem)", "4"}, {"Arkusz szerokość [mm]", "0"}, {"Arkusz wysokość [mm]", "0"},
                          {"Margines od krawędzi [mm]", "10"}, {"Odstęp między sztukami [mm]", "10"},
                          {"Obracaj (90°/180°), jeśli zmieści się więcej (tak/nie)", "nie"},
                          {"Układaj według kształtu, wpasowując sztuki (tak/nie)", "tak"}}});
        forms.push_back({"Ramka do obróbki dwustronnej", "",
                         {{"Margines od detalu [mm]", "10"}, {"Średnica frezu [mm]", "6"}, {"Grubość materiału [mm]", "18"},
                          {"Przebicie pod spodem [mm]", "0,5"}, {"Podział boku (parzysta liczba odcinków)", "4"},
                          {"Luz zazębienia [mm]", "0,2"}}});
        forms.push_back({"Kalkulator obrotów i posuwu", "",
                         {{"Średnica freza [mm]", "6"}, {"Liczba ostrzy", "2"}, {"Materiał (1–6)", "1"},
                          {"Obroty wrzeciona", "24000"}, {"Maks. posuw maszyny [mm/min]", "3000"}}});
        // Started in Polish, this runs the block for each supported language in turn; started in
        // another language, for that one alone. The forms are built inside the block so that their
        // labels are made in the current language.
        inEveryLanguage([&forms](const std::string& language) {
            const QString code = QString::fromStdString(language);
            for (size_t f = 0; f < forms.size(); ++f) {
                // The dialog has no parent, and the unique_ptr frees it before the next form or
                // language begins.
                std::unique_ptr<QDialog> dialog(QtInputForm::build(forms[f], nullptr));
                dialog->show();
                QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
                for (size_t i = 0; i < forms[f].fields.size(); ++i) {
                    auto* label = dialog->findChild<QLabel*>(QStringLiteral("formLabel%1").arg(i));
                    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("formField%1").arg(i));
                    QVERIFY(label && field);
                    // The language and the label go into the failure message, since the same check
                    // runs for many labels.
                    const QString where = QStringLiteral("%1: %2").arg(code, label->text());
                    QVERIFY2(labelReadsWhole(label), qPrintable(where));
                    // QRect::right() is the last column inside the rectangle, so a label may touch
                    // its field but not overlap it: a label at 10 that is 100 wide ends at 109,
                    // and a field starting at 110 passes.
                    QVERIFY2(label->geometry().right() < field->geometry().left(), qPrintable(where));
                }
                // Small enough for the smallest main window.
                QVERIFY(dialog->width() <= 1024);
                // The form's index is part of the file name, so the forms of one language do not
                // overwrite each other's pictures.
                if (picturedLanguage(language))
                    QVERIFY(dialog->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/input-form-%1-%2.png").arg(code).arg(f)));
            }
        });
    }

    void formAnswersAndCancel() {
        QtInputForm form;
        // Typing starts in the first field; Enter applies.
        whenShown([](QWidget*) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QCOMPARE(focus->objectName(), QStringLiteral("formField0"));
            // Ctrl+A selects the starting "1", so the typed text replaces it instead of being
            // added to it.
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, "12,5");
            QTest::keyClick(focus, Qt::Key_Return);
        });
        const auto answers = form.run({"T", "M", {{"A", "1"}, {"B", "2"}}});
        QVERIFY(answers);
        // The answers come in the order of the fields, and the field left alone returns its
        // starting value "2".
        QCOMPARE(*answers, (std::vector<std::string>{"12,5", "2"}));

        whenShown([](QWidget* modal) {
            for (auto* button : modal->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Anuluj")) button->click();
        });
        // Cancelling gives an empty optional, not the starting values.
        QVERIFY(!form.run({"T", "M", {{"A", "1"}}}));

        // A form without fields may have no focused widget; the key then goes to the dialog
        // itself.
        whenShown([](QWidget* modal) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Return); });
        const auto none = form.run({"T", "M", {}});
        // An applied form without fields returns a list that is present but empty. Testing the
        // optional first keeps this apart from a cancelled form.
        QVERIFY(none && none->empty());
    }

    void alertButtonsInOrder() {
        QtAlerts alerts;
        whenShown([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            QCOMPARE(box->text(), QStringLiteral("Zapisać zmiany w projekcie?"));
            // The first button of the request is the default one, so Enter would choose "Zapisz".
            QCOMPARE(box->defaultButton()->text(), QStringLiteral("Zapisz"));
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("Odrzuć zmiany")) button->click();
        });
        // The result is the button's position in the request, wherever the box places it: "Zapisz"
        // is 0, "Anuluj" 1 and "Odrzuć zmiany" 2.
        QCOMPARE(alerts.run({AlertStyle::informational, "Zapisać zmiany w projekcie?", "Niezapisane zmiany zostaną utracone.",
                             {"Zapisz", "Anuluj", "Odrzuć zmiany"}}),
                 2);
        // A chooser's pop-up list stands above the buttons.
        whenShown([](QWidget* modal) {
            auto* list = modal->findChild<QComboBox*>(QStringLiteral("alertChoice"));
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            QVERIFY(list && buttons && list->isVisible());
            // Coordinates grow downwards, so the list's bottom edge must have the smaller value.
            QVERIFY(list->geometry().bottom() < buttons->y());
            QVERIFY(modal->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/alert-choice.png")));
            // The chooser starts at entry 0, so moving to 1 shows that the answer carries the
            // user's choice and not the starting one.
            list->setCurrentIndex(1);
            for (QAbstractButton* button : buttons->buttons())
                if (button->text() == QStringLiteral("Wybierz")) button->click();
        });
        const Alerts::Choice choice = alerts.choose({AlertStyle::informational, "Który?", "Jeden z dwóch.", {"Wybierz", "Anuluj"}},
                                                    {"Pierwszy", "Drugi"}, 0);
        // The button and the entry are counted separately: "Wybierz" is button 0, "Drugi" is entry
        // 1.
        QCOMPARE(choice.button, 0);
        QCOMPARE(choice.entry, 1);
        // Names the texts hold show as stored in another language, also names that are table keys.
        {
            // The braces end the English scope before the Escape case below.
            const LanguageScope english("en");
            whenShown([](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                QVERIFY(box);
                // The sentence is translated around the name, which stays "Kieszeń" because the
                // request lists it as a name in its last member.
                QCOMPARE(box->informativeText(), QStringLiteral("Parameter Cut depth missing in operation Kieszeń."));
                // One requested button gives exactly one: the box adds no cancel button of its
                // own.
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->buttons()[0]->text(), QStringLiteral("Enter into operation “Kieszeń”"));
                box->buttons()[0]->click();
            });
            QCOMPARE(alerts.run({AlertStyle::warning, "Nie można wykonać operacji", "Brak parametru Cut depth w operacji Kieszeń.",
                                 {"Wpisz do operacji „Kieszeń”"}, {"Kieszeń"}}),
                     0);
        }
        // Escape answers "Anuluj".
        whenShown([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        // "Anuluj" stands in the middle here, so the answer 1 shows that Escape finds that button
        // and does not simply take the first or the last.
        QCOMPARE(alerts.run({AlertStyle::warning, "Pytanie", "", {"Zapisz", "Anuluj", "Odrzuć zmiany"}}), 1);
    }
};

QV_GUI_TEST(QtDialogsTest)

}  // namespace qv::test

#include "QtDialogsTest.moc"
