// The machining setup windows as a user meets them: the new-operation form with its unit texts, enabling
// and kept entries after a refusal, the tool library window's editing and adding, and the V-carve dialog's
// tool pick and action buttons. Each writes a screenshot into the build folder.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <cmath>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "platform/LanguageScope.h"
#include "camsetup/gui/SetupDialogs.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "document/DisplayUnit.h"
#include "platform/Loc.h"
#include "platform/headless/HeadlessTimers.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// Grabs the widget as it is painted now, so callers shoot between steps, before the next click or
// entry changes the picture. A failed QVERIFY in here returns from this helper alone: the test is
// marked failed, but its caller carries on with the next line.
void shootSetup(QWidget* widget, const char* name) {
    const QImage image = widget->grab().toImage();
    QVERIFY(!image.isNull());
    // The macro has to expand to a string literal, because it is joined with "/" at compile time
    // inside QStringLiteral.
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
}

// Finds an input by its settings key: the dialogs name their inputs "field_" plus the key, so
// "depth" looks up "field_depth". The widget type is part of the search, so a key asked for under
// another type gives null, and the tests use the result without checking it.
template <class Widget>
Widget* field(QWidget* dialog, const char* key) {
    return dialog->findChild<Widget*>(QStringLiteral("field_") + QString::fromLatin1(key));
}

// Replaces the text the way a user does. Selecting everything first makes the first key overwrite
// the old entry; without it the keys would be added to what stands there. Real key events are
// sent, so validators and the signals for edited text take part, which setText would pass by.
void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class SetupDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void setupFormFollowsTheChoicesAndKeepsEntries() {
        // Set before the form is built, so that its lengths come out in inches: the depth of -3 mm
        // reads -3 / 25.4 = -0,1181.
        DisplayUnit::setTestOverride(DisplayUnit::inch);
        CAMSetupForm model(0, ToolLibrary::defaults());
        CAMSetupFormDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // It opens on the library's 3 mm end mill, with that tool's data in the fields.
        QCOMPARE(field<QComboBox>(&dialog, "tool")->currentIndex(), 1);
        QCOMPARE(field<QLineEdit>(&dialog, "toolNumber")->text(), QStringLiteral("1"));
        shootSetup(&dialog, "setup-form-defaults.png");
        QCOMPARE(field<QLineEdit>(&dialog, "depth")->text(), QStringLiteral("-0,1181"));
        QCOMPARE(field<QLineEdit>(&dialog, "leadValue")->text(), QStringLiteral("10"));
        // With the lead choice the form opens on, the value 10 is shown but cannot be edited.
        QVERIFY(!field<QLineEdit>(&dialog, "leadValue")->isEnabled());
        // Another lead kind brings its own default and opens the field: 2 mm / 25.4 = 0,0787 in.
        field<QComboBox>(&dialog, "lead")->setCurrentIndex(2);
        QCOMPARE(field<QLineEdit>(&dialog, "leadValue")->text(), QStringLiteral("0,0787"));
        QVERIFY(field<QLineEdit>(&dialog, "leadValue")->isEnabled());
        // A pocket: no side, no tangent item; the radius text stays.
        field<QComboBox>(&dialog, "kind")->setCurrentIndex(1);
        // The choice at index 2 is not offered for a pocket, so the form falls back to index 1 by
        // itself. The value text is compared next because this fallback, unlike the user's choice
        // above, must not put a new default over it.
        QCOMPARE(field<QComboBox>(&dialog, "lead")->currentIndex(), 1);
        QCOMPARE(field<QLineEdit>(&dialog, "leadValue")->text(), QStringLiteral("0,0787"));
        QVERIFY(!field<QComboBox>(&dialog, "side")->isEnabled());
        // A combo box has no call that tells whether one entry is enabled; its item model does,
        // hence the cast.
        auto* items = qobject_cast<QStandardItemModel*>(field<QComboBox>(&dialog, "lead")->model());
        QVERIFY(!items->item(2)->isEnabled());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("Nowa operacja: Kieszeń z wyspami"));

        // A library pick fills the tool data; a ball-nose cutter is refused and every entry stays.
        field<QComboBox>(&dialog, "tool")->setCurrentIndex(8);
        QCOMPARE(field<QLineEdit>(&dialog, "toolNumber")->text(), QStringLiteral("8"));
        typeInto(field<QLineEdit>(&dialog, "name"), QStringLiteral("Obrys A"));
        // The same button is pressed twice, first for the refusal and then for the acceptance.
        auto* create = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QCOMPARE(create->text(), QStringLiteral("Utwórz operację"));
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // This form puts its refusals into "dialogInformation", with a second line telling the
        // user that the entries were kept; the V-carve dialog below uses "dialogProblem".
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))->text(),
                 QStringLiteral("Frez Kulisty nie pasuje do tej obróbki. Wybierz inne narzędzie.\nPopraw wartości. "
                                "Dotychczasowe wpisy zostały zachowane."));
        QCOMPARE(field<QLineEdit>(&dialog, "name")->text(), QStringLiteral("Obrys A"));
        shootSetup(&dialog, "setup50-form.png");
        // The tool is the one thing changed before the second press. The accepted name therefore
        // shows that what was typed before the refusal went through it into the result.
        field<QComboBox>(&dialog, "tool")->setCurrentIndex(2);
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The model is a separate object that the dialog edits, so the values can be read from it
        // after the dialog has closed.
        QCOMPARE(model.apply().name, std::string("Obrys A"));
        // The override is a static setting and would otherwise carry inches into the tests that
        // run after this one.
        DisplayUnit::setTestOverride(std::nullopt);
    }

    void libraryWindowEditsAndAdds() {
        TempFolder folder;
        HeadlessPlatform platform;
        // The library's file lies in a fresh temporary folder, so the window starts from the ten
        // tools counted below and the edits stay away from a user's own library.
        ToolLibrary library(folder / "narzedzia.json");
        // Declared before the window because the hook holds it by reference: it has to outlive the
        // controller that the window owns.
        std::vector<std::string> errors;
        ToolLibraryWindow window(std::make_unique<ToolLibraryController>(
            library, platform.services(),
            ToolLibraryController::Hooks{[&](const std::string& message) { errors.push_back(message); }, {}},
            DisplayUnit::mm));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAbstractItemModel* model = window.table()->model();
        QCOMPARE(model->rowCount(), 10);
        QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Ø [mm]"));
        // The edit goes through the table model, as a cell editor's would, with a decimal comma.
        // setData tells whether the value was taken, and the next line reads the library itself to
        // show that the change reached the tool and not just the cell.
        QVERIFY(model->setData(model->index(0, 3), QStringLiteral("3,5")));
        QCOMPARE(library.tool(1)->diameter, 3.5);
        QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("0")));
        // The whole list is compared, so this also shows that the accepted 3,5 reported nothing.
        // The cell then still reads 3,5: a refused value leaves the earlier one in place.
        QCOMPARE(errors, std::vector<std::string>{
                             "Średnica T1 „Frez płaski 3 mm”: 0 mm — dozwolone od 0,003 do mniej niż 200 mm."});
        QCOMPARE(model->data(model->index(0, 3)).toString(), QStringLiteral("3,5"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("toolAdd")), Qt::LeftButton);
        QCOMPARE(model->rowCount(), 11);
        // The row is taken from the selection instead of being assumed to be the last. That checks
        // two things at once: the added tool is selected for editing, and it carries the next free
        // number, 11 after the ten.
        const QModelIndexList selected = window.table()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model->data(model->index(selected.front().row(), 0)).toString(), QStringLiteral("11"));
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("toolImportCamBam")));
        shootSetup(&window, "setup50-library.png");
    }

    // Each refusal of the library window states its true reason: the bounds as the check takes them, a
    // computed step in its short form, and why a V angle is not taken by a flat end mill. The window and
    // the alert the program shows for each refusal are written side by side, in mm and in inches, in
    // Polish and in English.
    void libraryRefusalsStateTheirReasons() {
        // One pass of the test: the unit and language the window runs in, and the picture it
        // writes.
        struct Run {
            DisplayUnit unit;
            const char* language;
            const char* file;
        };
        for (const Run& run : {Run{DisplayUnit::mm, "pl", "tool-library-refusals-mm.png"},
                               Run{DisplayUnit::inch, "pl", "tool-library-refusals-inch.png"},
                               Run{DisplayUnit::mm, "en", "tool-library-refusals-en.png"}}) {
            // Holds the language until the end of this pass, so the window, the alerts and the
            // Loc::t calls below all run under it.
            const LanguageScope language(run.language);
            TempFolder folder;
            HeadlessPlatform platform;
            ToolLibrary library(folder / "narzedzia.json");
            std::vector<std::string> errors;
            ToolLibraryWindow window(std::make_unique<ToolLibraryController>(
                library, platform.services(),
                ToolLibraryController::Hooks{[&](const std::string& message) { errors.push_back(message); }, {}},
                run.unit));
            window.resize(1180, 420);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QAbstractItemModel* model = window.table()->model();
            const bool inch = run.unit == DisplayUnit::inch;
            // Column indices: 3 diameter, 4 V angle, 10 step-over.
            QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("0")));
            QVERIFY(!model->setData(model->index(1, 4), QStringLiteral("45")));
            // A step-over is a fraction of the diameter, so at 1 the step is as wide as the
            // cutter. This comes before the diameter is made tiny: at 0,007 mm the step is then
            // 0,007 mm, still above the least allowed 0,003 mm.
            QVERIFY(model->setData(model->index(0, 10), QStringLiteral("1")));
            QVERIFY(model->setData(model->index(0, 3), inch ? QStringLiteral("0,00125") : QStringLiteral("0,007")));
            // The same entry is taken in inches and refused in mm, so the expected result is the
            // flag itself. In mm a tenth of 0,007 is 0,0007, below 0,003; in inches a tenth of
            // 0,03175 mm is 0,003175, just above it.
            QCOMPARE(model->setData(model->index(0, 10), QStringLiteral("0,1")), inch);
            // The texts are Polish in the English pass too: the controller reports its messages
            // untranslated, and Loc::t turns them into the user's language where they are shown.
            // Limits and steps are given in mm in the inch pass as well.
            const std::vector<std::string> expected = {
                "Średnica T1 „Frez płaski 3 mm”: 0 mm — dozwolone od 0,003 do mniej niż 200 mm.",
                "Kąt V T2 „Frez płaski 6 mm”: frez płaski nie ma kąta V — kąt podaje się tylko dla frezu V.",
                inch ? "Krok boczny T1 „Frez płaski 3 mm”: 0,1 średnicy to 0,003175 mm — dozwolone co najmniej 0,003 mm."
                     : "Krok boczny T1 „Frez płaski 3 mm”: 0,1 średnicy to 0,0007 mm — dozwolone co najmniej 0,003 mm."};
            if (inch) {
                // 0.00125 in is 0.03175 mm: its tenth is a step G-code writes, so the step is taken.
                QCOMPARE(errors.size(), size_t(2));
                QCOMPARE(errors[0], expected[0]);
                QCOMPARE(errors[1], expected[1]);
                // Just under the limit from the other side: 0,09 × 0,03175 mm = 0,0028575 mm, less
                // than 0,003. With the accepted 0,1 above, the bound is checked closely on both
                // sides.
                QVERIFY(!model->setData(model->index(0, 10), QStringLiteral("0,09")));
                QCOMPARE(errors.back(), std::string("Krok boczny T1 „Frez płaski 3 mm”: 0,09 średnicy to 0,0028575 mm — "
                                                    "dozwolone co najmniej 0,003 mm."));
            } else {
                QCOMPARE(errors, expected);
            }
            // Pins one full translation. The tool's name stays as the library holds it, and the
            // numbers keep their decimal comma.
            if (std::string(run.language) == "en")
                QCOMPARE(Loc::t(errors[0]), std::string("Diameter T1 „Frez płaski 3 mm”: 0 mm — allowed from 0,003 to "
                                                        "less than 200 mm."));
            // The window above, then each refusal as the program's alert shows it.
            std::vector<QImage> parts = {window.grab().toImage()};
            for (const std::string& error : errors) {
                QMessageBox box;
                box.setIcon(QMessageBox::Warning);
                box.setWindowTitle(QStringLiteral("Quorvane"));
                box.setText(QString::fromStdString(Loc::t("Nie można wykonać operacji")));
                box.setInformativeText(QString::fromStdString(Loc::t(error)));
                box.addButton(QString::fromStdString(Loc::t("Rozumiem")), QMessageBox::AcceptRole);
                // Shown with show() and not exec(), which would wait here for someone to press the
                // button. The box closes when it goes out of scope at the end of this turn.
                box.show();
                QVERIFY(QTest::qWaitForWindowExposed(&box));
                parts.push_back(box.grab().toImage());
            }
            // The sheet is as wide as its widest part and as high as all parts together, with 8
            // pixels under each. Parts of 1180 × 420 and 400 × 150 would give 1180 × (428 + 158) =
            // 1180 × 586.
            int width = 0, height = 0;
            for (const QImage& part : parts) {
                width = std::max(width, part.width());
                height += part.height() + 8;
            }
            QImage sheet(width, height, QImage::Format_RGB32);
            // A new QImage holds undefined pixels. The fill gives the gaps and the space beside
            // narrower parts a colour that sets them apart from the windows.
            sheet.fill(Qt::darkGray);
            QPainter painter(&sheet);
            int y = 0;
            for (const QImage& part : parts) {
                painter.drawImage(0, y, part);
                // The same step as in the height sum above; the two have to change together, or
                // the last part is cut off or leaves a blank strip.
                y += part.height() + 8;
            }
            // Ended by hand because the painter would otherwise stay active on the sheet until the
            // end of the pass, after the save.
            painter.end();
            QVERIFY(sheet.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromLatin1(run.file)));
        }
    }

    void vcarveDialogPicksAToolAndSavesGCode() {
        VCarveJob job{2, "Napis", {"4", "5", "6"}, {}, true};
        // No outlines are handed over, so the form knows the contours by their ids; the message
        // counts three of them.
        VCarveForm model(job, ToolLibrary::defaults());
        VCarveDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("V-carving: 3 kontury (zapisane w projekcie)"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"))->text(),
                 QStringLiteral("Generuj i pokaż 3D"));
        // The positions differ from the setup form's list: index 2 here is a 30° V cutter, while
        // T2 of the library is a flat end mill.
        field<QComboBox>(&dialog, "tool")->setCurrentIndex(2);
        QCOMPARE(field<QLineEdit>(&dialog, "angle")->text(), QStringLiteral("30"));
        QCOMPARE(field<QLineEdit>(&dialog, "diameter")->text(), QStringLiteral("3,175"));
        // A number with a fraction is typed to be refused. It is checked through the save button,
        // which shows that this action goes through the same check of the values as the main
        // button.
        typeInto(field<QLineEdit>(&dialog, "toolNumber"), QStringLiteral("5,5"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("action1"));
        QCOMPARE(save->text(), QStringLiteral("Zapisz G-kod…"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Numer narzędzia: liczba całkowita 0–9999."));
        shootSetup(&dialog, "setup50-vcarve.png");
        typeInto(field<QLineEdit>(&dialog, "toolNumber"), QStringLiteral("6"));
        // No worker is given to this dialog through checkOn, so the check runs within the click
        // and the result can be read on the next line.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Both buttons end in Accepted, so the result alone does not tell them apart; the model
        // remembers which one was pressed. The casts let a failure print plain numbers.
        QCOMPARE(int(model.chosenAction()), int(VCarveAction::save));
        // The angle was not typed: it came from the tool pick, so this shows that filled-in values
        // reach the result as typed ones do.
        QCOMPARE(model.apply().settings.angle, 30.0);
    }

    // A stored job whose name did not read opens with an empty name and shows the record's refusal until a
    // name is typed.
    void vcarveDialogNamesAStoredNameThatDidNotRead() {
        VCarveJob job{2, "V-carving 2", {"4"}, {}, true};
        job.unreadFields = {{"name", "Zapis Quorvane.VCarve.v1: brak pola name. Popraw lub usuń ten zapis w pliku projektu."}};
        // The job's overall refusal repeats the message of its first unread field; it is the text
        // expected in the dialog below.
        job.unread = job.unreadFields.front().message;
        VCarveForm model(job, ToolLibrary::defaults());
        VCarveDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(field<QLineEdit>(&dialog, "name")->text(), QString());
        auto* generate = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        // Pressed with the name still empty: the dialog answers with the record's own message,
        // which tells what is wrong in the project file.
        QTest::mouseClick(generate, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(), QString::fromStdString(job.unread));
        shootSetup(&dialog, "vcarve-stored-name-unread.png");
        typeInto(field<QLineEdit>(&dialog, "name"), QStringLiteral("Znak"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(model.apply().name, std::string("Znak"));
    }

    // A library number names its cutter: a diameter typed beside it is refused naming the number and the
    // library's cutter, and a spiral hole takes no drill bit; every entry stays.
    void setupFormRefusesAnotherCutterUnderALibraryNumber() {
        // Fixes the unit, so that the "6" typed below means 6 mm against the library's 3 mm.
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        CAMSetupForm model(0, ToolLibrary::defaults());
        CAMSetupFormDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* create = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        // The tool number stays at 1, the one the form opened with, so the number and the diameter
        // now describe two different cutters.
        typeInto(field<QLineEdit>(&dialog, "diameter"), QStringLiteral("6"));
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))->text(),
                 QStringLiteral("Numer narzędzia 1: T1 w bibliotece narzędzi to frez płaski o średnicy 3 mm.\nPopraw "
                                "wartości. Dotychczasowe wpisy zostały zachowane."));
        QCOMPARE(field<QLineEdit>(&dialog, "diameter")->text(), QStringLiteral("6"));
        // The label gets its new height when the event loop handles the layout request, so the
        // loop has to turn before the height is measured.
        QTest::qWait(50);  // the longer line is laid out
        auto* information = dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"));
        // For a label that wraps its text, heightForWidth gives the height the text needs at the
        // present width. A smaller label would cut off the end of the refusal.
        QVERIFY(information->height() >= information->heightForWidth(information->width()));
        shootSetup(&dialog, "setup-form-library-diameter.png");
        // Index 3 is the spiral hole, and index 7 in the tool list is the drill bit T7.
        field<QComboBox>(&dialog, "kind")->setCurrentIndex(3);
        field<QComboBox>(&dialog, "tool")->setCurrentIndex(7);
        QCOMPARE(field<QLineEdit>(&dialog, "toolNumber")->text(), QStringLiteral("7"));
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))->text(),
                 QStringLiteral("Wiertło nie pasuje do tej obróbki. Wybierz inne narzędzie.\nPopraw wartości. "
                                "Dotychczasowe wpisy zostały zachowane."));
        shootSetup(&dialog, "setup-form-spiral-drill.png");
        // The tool stays and the kind of machining changes, and now the drill is taken. The
        // refusal above was therefore about the pairing, not about the drill's own data.
        field<QComboBox>(&dialog, "kind")->setCurrentIndex(2);
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(model.apply().settings.toolProfile, std::string("Drill"));
        DisplayUnit::setTestOverride(std::nullopt);
    }

    // A typed tool number whose library cutter is no V cutter, or a V cutter of another angle, is refused in
    // the dialog with the field and the cutter; the library's V cutter of the typed angle is taken.
    void vcarveDialogRefusesACutterThatCannotCarve() {
        VCarveJob job{0, "Napis", {"4"}, {}, true};
        VCarveForm model(job, ToolLibrary::defaults());
        VCarveDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* generate = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        // The number is typed and not picked from the list, so the check has to look it up in the
        // library to find that T1 is a flat end mill.
        typeInto(field<QLineEdit>(&dialog, "toolNumber"), QStringLiteral("1"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Numer narzędzia 1: T1 w bibliotece narzędzi to frez płaski „Frez płaski 3 mm”; "
                                "V-carving tnie frezem V."));
        shootSetup(&dialog, "vcarve-flat-tool-refused.png");
        // Now the number does name a V cutter, T5, and the angle is what disagrees: 60° typed
        // against 90° in the library. The message starts with the angle, the field the user has to
        // correct.
        typeInto(field<QLineEdit>(&dialog, "toolNumber"), QStringLiteral("5"));
        typeInto(field<QLineEdit>(&dialog, "angle"), QStringLiteral("60"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Kąt freza V 60°: T5 w bibliotece narzędzi to frez V o kącie 90°."));
        shootSetup(&dialog, "vcarve-angle-refused.png");
        typeInto(field<QLineEdit>(&dialog, "angle"), QStringLiteral("90"));
        QTest::mouseClick(generate, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The cast gives both sides of QCOMPARE the same type, which it needs to compare them.
        QCOMPARE(model.apply().settings.tool, std::int64_t(5));
    }

    // Values that would leave a contour of the job uncut are refused in the dialog, naming the contour in the
    // user's language; a step that reaches it closes the dialog.
    void vcarveDialogRefusesAContourLeftUncut() {
        for (const char* code : {"pl", "en"}) {
            const LanguageScope language(code);
            VCarveJob job{0, "Napis", {"4", "7"}, {}, true};
            // A ring of 16 points with a radius of 0,025 mm, well clear of the rectangle. At the
            // default step of 0,1 the first loop runs 0,05 mm inside the edge, more than the
            // radius, so nothing of the dot would be cut.
            std::vector<V> dot;
            for (int i = 0; i < 16; ++i)
                dot.emplace_back(30 + 0.025 * std::cos(i * M_PI / 8), 0.025 * std::sin(i * M_PI / 8));
            // The outlines stand in the order of the job's ids: the rectangle is "4" and the dot
            // "7". The refusal has to name #7 alone, since the rectangle is wide enough.
            const std::vector<std::vector<V>> outlines = {{V(0, 0), V(20, 0), V(20, 10), V(0, 10)}, dot};
            VCarveForm model(job, ToolLibrary::defaults(), outlines);
            VCarveDialog dialog(model, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto* generate = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
            QTest::mouseClick(generate, Qt::LeftButton);
            QVERIFY(dialog.isVisible());
            const std::string refusal =
                "Kontury za wąskie do V-carvingu przy kroku 0,1 mm — nic by w nich nie wycięto: #7. Pierwsza pętla "
                "biegnie pół kroku od krawędzi: zmniejsz krok albo usuń te kontury z zadania.";
            const QString shown = dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text();
            // Compared through Loc::t, so one Polish text serves both languages.
            QCOMPARE(shown, QString::fromStdString(Loc::t(refusal)));
            // The comparison above would also pass if the translation were absent on both sides;
            // the literal makes sure the English text is really shown.
            if (std::string(code) == "en")
                QCOMPARE(shown, QStringLiteral("Contours too narrow for V-carving at a step of 0,1 mm — nothing would be cut "
                                               "in them: #7. The first loop runs half a step inside the edge: reduce the "
                                               "step or remove these contours from the job."));
            shootSetup(&dialog, ("vcarve-contour-uncut-" + std::string(code) + ".png").c_str());
            // At 0,04 the first loop runs 0,02 mm inside the edge, and the ring's flat sides lie
            // about 0,0245 mm from its centre, so a loop fits.
            typeInto(field<QLineEdit>(&dialog, "step"), QStringLiteral("0,04"));
            QTest::mouseClick(generate, Qt::LeftButton);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(model.apply().settings.step, 0.04);
        }
    }

    // The smaller dialogs: their choices and the text field as the user first sees them.
    void tabsAndTextDialogsShowTheirDefaults() {
        {
            // In inches every length of the text dialog names the unit it is read in.
            const DisplayIn inches(DisplayUnit::inch);
            // The model takes the height in mm whatever the display unit: 20 / 25.4 = 0,7874 in
            // the field. The unit holds for this block, and the dialogs after it are built once it
            // has ended.
            TextOutlineForm inchModel({"DejaVu Sans"}, "DejaVu Sans", std::nullopt, 20);
            TextOutlineDialog inInches(inchModel, nullptr);
            inInches.show();
            QVERIFY(QTest::qWaitForWindowExposed(&inInches));
            shootSetup(&inInches, ("setup50-text-inch-" + Loc::code() + ".png").c_str());
            // The labels are searched by text. On a miss the message lists all the texts found,
            // which shows at once how the wording differs.
            QStringList labels;
            for (const QLabel* label : inInches.findChildren<QLabel*>()) labels << label->text();
            for (const char* label : {"Wysokość wielkich liter in:", "Początek linii bazowej X in:", "Początek linii bazowej Y in:"})
                QVERIFY2(labels.contains(QString::fromUtf8(label)), qPrintable(labels.join(QStringLiteral(" | "))));
            QCOMPARE(field<QLineEdit>(&inInches, "height")->text(), QStringLiteral("0,7874"));
        }
        // Built with no element to read from, the form opens on its defaults, such as at most 8
        // tabs.
        HoldingTabsForm tabsModel(nullptr, "Obrys", 1);
        HoldingTabsDialog tabs(tabsModel, nullptr);
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QCOMPARE(field<QComboBox>(&tabs, "method")->currentText(), QStringLiteral("Automatyczne (równo na obwodzie)"));
        QCOMPARE(field<QLineEdit>(&tabs, "maximum")->text(), QStringLiteral("8"));
        shootSetup(&tabs, "setup50-tabs.png");

        // "Helvetica" is not among the listed fonts, while "Nimbus Sans" is, in second place. Its
        // selection shows that the form follows the third argument and does not simply take the
        // first entry.
        TextOutlineForm textModel({"DejaVu Sans", "Nimbus Sans"}, "Helvetica", std::string("Nimbus Sans"), 20);
        TextOutlineDialog text(textModel, nullptr);
        text.show();
        QVERIFY(QTest::qWaitForWindowExposed(&text));
        QCOMPARE(field<QComboBox>(&text, "font")->currentText(), QStringLiteral("Nimbus Sans"));
        QCOMPARE(text.findChild<QPushButton*>(QStringLiteral("dialogApply"))->text(), QStringLiteral("Wstaw"));
        shootSetup(&text, "setup50-text.png");
    }
};

QV_GUI_TEST(SetupDialogsTest)

}  // namespace qv::test

#include "SetupDialogsTest.moc"
