// The STL and picture relief placement dialogs as a user meets them: their rows and texts, a refused top
// that stands in the dialog with every entry kept, and the accepted values in the model. Each writes a
// screenshot into the build folder.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "GuiShots.h"
#include "app/gui/ModelImportDialogs.h"

namespace qv::test {

namespace {

// Finds an input by its object name, "field_" plus the key, so the key "scale" finds "field_scale"
// at any depth of the dialog. The result is null when no child has both that name and the asked
// widget type, and the tests use it unchecked, so a renamed key or a changed widget type crashes
// them.
template <class Widget>
Widget* importField(QWidget* dialog, const char* key) {
    return dialog->findChild<Widget*>(QStringLiteral("field_") + QString::fromLatin1(key));
}

// Selecting everything first makes the first key replace the old text instead of adding to it. Key
// events pass through the edit's validator and signals as real typing does, which setText would
// bypass.
void retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The texts of the form's labels in row order.
QStringList rowLabels(QWidget* dialog) {
    QStringList labels;
    auto* form = dialog->findChild<QFormLayout*>();
    // A row without a QLabel in its label place is skipped, so the list can be shorter than the
    // form's row count.
    for (int row = 0; row < form->rowCount(); ++row)
        if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget())) labels << label->text();
    return labels;
}

// Every visible label and check box is as wide as its text asks, so none is clipped.
void expectNothingClipped(QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        // Hidden labels may never have been laid out, and a wrapping label may rightly be narrower
        // than its hint.
        if (!label->isVisible() || label->wordWrap()) continue;
        // A failed QVERIFY2 returns from this helper only: the failure is recorded, but the
        // calling test runs on.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
}

// A closed box of 30 × 30 × 10: the bottom and top faces have 30 · 30 = 900 of area, the side face
// 30 · 10 = 300. The expected texts of the STL test come from these numbers.
STLSource boxSource() {
    STLSource source;
    source.file = "Pokrywa.stl";
    source.triangles = 12;
    source.bounds = {V(0, 0, 0), V(30, 30, 10)};
    source.faces = {{V(0, 0, -1), 900}, {V(0, 0, 1), 900}, {V(1, 0, 0), 300}};
    return source;
}

}  // namespace

// Each test declares its form model before the dialog that is given it, so the model outlives the
// dialog and can be read after the dialog closes.
class ModelImportDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void stlDialogShowsTheFormAndKeepsEntriesAfterARefusal() {
        STLImportForm model(boxSource());
        STLImportDialog dialog(model, nullptr);
        dialog.show();
        // Widths and visibility mean something only once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import STL: Pokrywa.stl"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(), QStringLiteral("Import STL: Pokrywa.stl"));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))
                    ->text()
                    .startsWith(QStringLiteral("12 trójkątów. Wymiary w pliku: 30 × 30 × 10.")));
        QCOMPARE(rowLabels(&dialog),
                 (QStringList{"Jednostki pliku:", "Oś modelu do góry:", "Spód na stole:", "Pochyl wokół X / Y °:",
                              "Dodatkowa skala %:", "Lewy dolny róg X / Y:", "Wierzch modelu Z (≤ 0):",
                              "Siatka mm (0 = auto):"}));
        auto* faces = importField<QComboBox>(&dialog, "face");
        // The three faces of the source plus one entry ahead of them, so face n stands at index n.
        QCOMPARE(faces->count(), 4);
        // The first face's normal points straight down, hence 0° from the underside.
        QCOMPARE(faces->itemText(1), QStringLiteral("Płaska ściana 1: 900 mm², 0° od spodu"));
        QCOMPARE(importField<QLineEdit>(&dialog, "scale")->text(), QStringLiteral("100"));
        QCOMPARE(importField<QLineEdit>(&dialog, "tiltY")->width(), 70);
        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QCOMPARE(apply->text(), QStringLiteral("Importuj"));
        QVERIFY(dialog.width() >= 520);
        expectNothingClipped(&dialog);
        shoot(&dialog, "import-stl.png");

        importField<QComboBox>(&dialog, "units")->setCurrentIndex(2);
        faces->setCurrentIndex(1);
        retype(importField<QLineEdit>(&dialog, "scale"), QStringLiteral("50"));
        // Above the limit of 0, so the click on the apply button must be refused.
        retype(importField<QLineEdit>(&dialog, "top"), QStringLiteral("0,5"));
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Wierzch modelu musi być na Z 0 albo niżej."));
        QCOMPARE(importField<QLineEdit>(&dialog, "scale")->text(), QStringLiteral("50"));
        shoot(&dialog, "import-stl-refused.png");
        // Only the top is typed again; the scale, units and face accepted below are those entered
        // before the refusal.
        retype(importField<QLineEdit>(&dialog, "top"), QStringLiteral("-2,5"));
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const std::map<std::string, std::string> params = model.params();
        // The chosen unit and the percentage end in one factor: 25.4 · 50 / 100 = 12.7.
        QCOMPARE(params.at("scale"), std::string("12.7"));
        // Typed with a decimal comma, stored with a point.
        QCOMPARE(params.at("top"), std::string("-2.5"));
        // The normal of the face chosen at index 1.
        QCOMPARE(params.at("down"), std::string("0,0,-1"));
    }

    void reliefDialogShowsTheFormAndTheSwitch() {
        ReliefImageForm model("rampa.png", 200, 100);
        ReliefImageDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("Płaskorzeźba z obrazu: rampa.png"));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))
                    ->text()
                    .startsWith(QStringLiteral("Obraz 200 × 100 px.")));
        // The check box carries its own text, so it adds no entry here.
        QCOMPARE(rowLabels(&dialog), (QStringList{"Szerokość mm:", "Głębokość mm:", "Wygładzanie (0–10):",
                                                 "Lewy dolny róg X / Y:", "Wierzch Z (≤ 0):"}));
        auto* raised = importField<QCheckBox>(&dialog, "raised");
        QCOMPARE(raised->text(), QStringLiteral("Jasne = wysoko (wypukła); wyłącz dla wklęsłej"));
        QVERIFY(raised->isChecked());
        auto* apply = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QCOMPARE(apply->text(), QStringLiteral("Utwórz"));
        QVERIFY(dialog.width() >= 440);
        expectNothingClipped(&dialog);
        shoot(&dialog, "import-relief.png");

        // The box starts checked, so one click clears it, which the model reports as invert "1".
        raised->click();
        retype(importField<QLineEdit>(&dialog, "smooth"), QStringLiteral("2,5"));
        retype(importField<QLineEdit>(&dialog, "top"), QStringLiteral("1"));
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Wierzch płaskorzeźby musi być na Z 0 albo niżej."));
        // Zero itself is allowed: the limit is inclusive.
        retype(importField<QLineEdit>(&dialog, "top"), QStringLiteral("0"));
        QTest::mouseClick(apply, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        const std::map<std::string, std::string> params = model.params();
        QCOMPARE(params.at("invert"), std::string("1"));
        // Smoothing is stored as a whole number, so the typed 2,5 becomes 3.
        QCOMPARE(params.at("smooth"), std::string("3"));
    }
};

QV_GUI_TEST(ModelImportDialogsTest)

}  // namespace qv::test

#include "ModelImportDialogsTest.moc"
