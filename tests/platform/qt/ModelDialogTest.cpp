// The Qt side of the dialog pattern on the sample model: a dedicated dialog that only mirrors the model,
// its enabling, the check that keeps it open, and the desktop's ModelDialogs.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "GuiTestRegistry.h"
#include "platform/LanguageScope.h"
#include "platform/SampleDialogModel.h"
#include "platform/qt/ModelDialog.h"
#include "platform/qt/QtTimers.h"

namespace qv::test {

// The sample's dialog: it lays the model's fields out and nothing more.
class HoleRowDialog final : public ModelDialog {
public:
    // The first argument of each bind call is the key that the tests look up again with the prefix
    // "field_", so a key changed here must change there too. The model is taken by reference and
    // edits land in it while the dialog is open, so it must outlive the dialog.
    HoleRowDialog(HoleRowModel& model, QWidget* parent) : ModelDialog(model, parent) {
        bindText("count", "Liczba otworów", model.count);
        bindText("diameter", "Średnica [mm]", model.diameter);
        bindChoice("layout", "Układ", model.layout);
        bindText("radius", "Promień okręgu [mm]", model.radius);
        bindToggle("chamfer", "Fazowanie krawędzi", model.chamfer);
        bindTable("extra", model.extra)->setMinimumHeight(110);
    }
};

// The tests act on the widgets as a user would and then read the model, which shows that an edit
// arrived without any extra step by the caller.
class ModelDialogTest : public QObject {
    Q_OBJECT

    template <class T>
    static T* field(QWidget* dialog, const char* key) {
        // The lookup needs both the widget's class and its object name to match; findChild returns
        // null otherwise, for instance when a text field is asked for as a combo box.
        return dialog->findChild<T*>(QStringLiteral("field_") + QLatin1String(key));
    }

private slots:
    void mirrorsTheModelAndKeepsARefusalOpen() {
        HoleRowModel model;
        HoleRowDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Rząd otworów"));
        auto* radius = field<QLineEdit>(&dialog, "radius");
        QVERIFY(radius && !radius->isEnabled());
        // The radius field starts disabled with the first layout chosen. Choosing index 1 enables
        // it and stores the index in the model at once, before anything is applied.
        field<QComboBox>(&dialog, "layout")->setCurrentIndex(1);
        QVERIFY(radius->isEnabled());
        QCOMPARE(model.layout.index, 1);

        auto* count = field<QLineEdit>(&dialog, "count");
        // Selecting the text first makes the typed "0" replace the starting value. The model takes
        // it as plain text although it lies outside 1 to 100, because the range is checked only on
        // applying.
        count->selectAll();
        QTest::keyClicks(count, "0");
        QCOMPARE(model.count, std::string("0"));
        field<QCheckBox>(&dialog, "chamfer")->click();
        QVERIFY(model.chamfer);
        auto* table = field<QTableWidget>(&dialog, "extra");
        // Changing the item from code reaches the model like typing does. The cell stays text with
        // its decimal comma.
        table->item(0, 1)->setText(QStringLiteral("7,5"));
        QCOMPARE(model.extra.rows[0][1], std::string("7,5"));

        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QVERIFY(apply && apply->isDefault());
        // The count is still "0", so this click has to leave the dialog open and show the reason
        // in its problem label.
        apply->click();
        QVERIFY(dialog.isVisible());
        auto* problem = dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"));
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), QStringLiteral("Liczba otworów: liczba całkowita od 1 do 100."));
        QVERIFY(dialog.grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/model-dialog.png")));
        // Every label reads whole.
        for (auto* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && !label->wordWrap())
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));

        // With "0" replaced by "3", which lies within 1 to 100, the same button now closes the
        // dialog as accepted.
        count->selectAll();
        QTest::keyClicks(count, "3");
        apply->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the model's apply() turns texts into numbers: the cell "7,5" comes out as 7.5.
        QCOMPARE(model.apply().extra.front().second, 7.5);
    }

    // A choice's options are translated, and the names they hold (a part's, a tool's) show as stored, also
    // when a name is a table key.
    void choiceOptionsKeepTheNamesTheyHold() {
        // Declared before the dialog, so English is in force when the dialog builds its texts, and
        // the scope is destroyed after it.
        const LanguageScope english("en");
        HoleRowModel model;
        model.layout.options = {"Płyta klawiatury · 2 operacje", "T3 · Kieszeń · frez płaski Ø6", "Kieszeń"};
        // Of the first option only "operacje" may change, since the rest is a listed name. The
        // third option is a listed name as a whole, so it must stay "Kieszeń" in English.
        model.layout.names = {"Płyta klawiatury", "Kieszeń"};
        model.layout.index = 0;
        HoleRowDialog dialog(model, nullptr);
        auto* layout = field<QComboBox>(&dialog, "layout");
        QVERIFY(layout && layout->count() == 3);
        QCOMPARE(layout->itemText(0), QStringLiteral("Płyta klawiatury · 2 operations"));
        QCOMPARE(layout->itemText(1), QStringLiteral("T3 · Kieszeń · flat end mill Ø6"));
        QCOMPARE(layout->itemText(2), QStringLiteral("Kieszeń"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/model-dialog-names-en.png")));
    }

    void registeredDialogAnswersForItsModel() {
        // The dialogs are constructed with this object, so it is declared first and destroyed
        // last.
        QtMainThread mainThread;
        QtModelDialogs dialogs(mainThread);
        dialogs.add<HoleRowModel, HoleRowDialog>();
        // ask() below blocks until the dialog closes, so the input is queued beforehand. The zero
        // timer fires from the event loop that runs while the dialog is up.
        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(dynamic_cast<HoleRowDialog*>(modal));
            auto* diameter = modal->findChild<QLineEdit*>(QStringLiteral("field_diameter"));
            diameter->selectAll();
            QTest::keyClicks(diameter, "8");
            // Return in a text field presses the default button, which applies and closes the
            // dialog.
            QTest::keyClick(diameter, Qt::Key_Return);
        });
        // The caller's model is a temporary, so the edited values can be read only from the
        // returned copy: the typed "8" gives 8.0.
        const std::optional<HoleRowModel> edited = ask(dialogs, HoleRowModel());
        QVERIFY(edited);
        QCOMPARE(edited->apply().diameter, 8.0);

        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        // Escape rejects the dialog, and the answer is then an empty optional rather than the
        // unchanged model.
        QVERIFY(!ask(dialogs, HoleRowModel()));
    }
};

QV_GUI_TEST(ModelDialogTest)

}  // namespace qv::test

#include "ModelDialogTest.moc"
