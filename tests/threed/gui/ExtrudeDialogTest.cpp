// The extrusion dialog as a person meets it: the starting values, the name field in focus, a refused
// value kept in the dialog with its message, the library without a flat end mill, inch labels, and
// every label and switch shown whole. Writes screenshots into the build folder.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "GuiTestRegistry.h"
#include "threed/gui/ExtrudeDialog.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// The tests drive a real ExtrudeDialog over an ExtrudeForm with simulated keys and clicks, then
// read the outcome from the form through apply(). Widgets are found by object name, "field_" plus
// the key for inputs, so those names are a contract between dialog and tests, and a renamed one
// yields a null pointer. Each test first checks the untouched dialog, then provokes a refusal, and
// finally corrects the input in the same dialog until it is accepted.
template <class Widget>
Widget* extrudeField(QWidget* dialog, const char* key) {
    return dialog->findChild<Widget*>(QStringLiteral("field_") + QString::fromLatin1(key));
}

// A failed QVERIFY returns only from this helper: the test is marked as failed, but the calling
// slot carries on.
void shootExtrude(QWidget* dialog, const char* name) {
    const QImage image = dialog->grab().toImage();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromLatin1(name)));
}

// No label, check box, field or button is narrower or lower than its text needs.
void expectNothingClipped(QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        // A wrapped label may have any width, so only the height its text needs at the current
        // width counts; an unwrapped one must reach its full size hint.
        const QSize needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
        QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(), qPrintable(label->text()));
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    for (QComboBox* box : dialog->findChildren<QComboBox*>())
        QVERIFY2(box->width() >= box->minimumSizeHint().width(), qPrintable(box->currentText()));
    // This catches a child that is large enough itself but sticks out past the dialog's edge.
    QVERIFY(dialog->rect().contains(dialog->childrenRect()));
}

}  // namespace

// Qt Test runs each private slot as a separate test. Both declare the model before the dialog, so
// the model outlives the dialog that works on it.
class ExtrudeDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsTheFormAndKeepsARefusedValue() {
        // The 2 asks for tool number 2, which is the second default tool; the combo box label and
        // the final request both confirm it.
        ExtrudeForm model({"circle"}, 10, endMills(ToolLibrary::defaults()), 2, DisplayUnit::mm);
        ExtrudeDialog dialog(model, nullptr);
        dialog.show();
        // Sizes, visibility and focus are checked below, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogMessage"))->text(),
                 QStringLiteral("Wyciągnięcie 2.5D: 1 kontur"));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("dialogInformation"))->text().startsWith(
            QStringLiteral("Kontur + głębokość. Wierzch materiału = Z 0.")));
        auto* name = extrudeField<QLineEdit>(&dialog, "name");
        // The dialog is asked for its own focus child, which does not depend on the window system
        // having made the window active.
        QCOMPARE(dialog.focusWidget(), name);
        QCOMPARE(name->placeholderText(), QStringLiteral("np. Kieszeń na baterię"));
        QCOMPARE(name->width(), 240);
        QCOMPARE(extrudeField<QComboBox>(&dialog, "kind")->currentText(), QStringLiteral("Otwór przelotowy"));
        QCOMPARE(extrudeField<QComboBox>(&dialog, "kind")->count(), 4);
        QCOMPARE(extrudeField<QLineEdit>(&dialog, "depth")->text(), QStringLiteral("3"));
        QCOMPARE(extrudeField<QLineEdit>(&dialog, "thickness")->text(), QStringLiteral("10"));
        QVERIFY(extrudeField<QCheckBox>(&dialog, "operation")->isChecked());
        QCOMPARE(extrudeField<QComboBox>(&dialog, "tool")->currentText(),
                 QString::fromStdString(ToolLibrary::defaults()[1].label()));
        auto* form = dialog.findChild<QFormLayout*>();
        auto labelOf = [&](const char* key) {
            return qobject_cast<QLabel*>(form->labelForField(dialog.findChild<QWidget*>(QStringLiteral("field_") + QLatin1String(key))))->text();
        };
        QCOMPARE(labelOf("depth"), QStringLiteral("Głębokość / wysokość wyspy mm:"));
        QCOMPARE(labelOf("thickness"), QStringLiteral("Grubość materiału mm:"));
        QCOMPARE(labelOf("tool"), QStringLiteral("Frez:"));
        auto* extrude = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QCOMPARE(extrude->text(), QStringLiteral("Wyciągnij"));
        expectNothingClipped(&dialog);
        shootExtrude(&dialog, "extrude-dialog.png");

        // The name is typed before the refused attempt so that the check after it can show that
        // the input was kept.
        QTest::keyClicks(name, QStringLiteral("Obrys"));
        // Entry 0 is the pocket, which arrives in the request as "cut".
        extrudeField<QComboBox>(&dialog, "kind")->setCurrentIndex(0);
        auto* depth = extrudeField<QLineEdit>(&dialog, "depth");
        // Selecting the text makes the typed keys replace the starting "3" instead of being added
        // to it.
        depth->selectAll();
        QTest::keyClicks(depth, QStringLiteral("abc"));
        QTest::mouseClick(extrude, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(), QStringLiteral("Nieprawidłowa liczba: abc"));
        QCOMPARE(name->text(), QStringLiteral("Obrys"));
        shootExtrude(&dialog, "extrude-dialog-refused.png");
        depth->selectAll();
        // A decimal comma is accepted: "2,5" becomes 2.5 in the request.
        QTest::keyClicks(depth, QStringLiteral("2,5"));
        QTest::mouseClick(extrude, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const ExtrudeRequest request = model.apply();
        QCOMPARE(request.name, std::string("Obrys"));
        QCOMPARE(request.kind, std::string("cut"));
        QCOMPARE(request.depth, 2.5);
        // The operation switch was left on, so the request carries a tool and can be dereferenced.
        QCOMPARE(request.tool->number, std::int64_t(2));
    }

    void withoutAFlatEndMillOnlyTheSwitchLetsItThrough() {
        // The thickness is passed in millimetres whatever the display unit: 25.4 shows as 1 in the
        // inch dialog. The empty tool list leaves nothing to preselect.
        ExtrudeForm model({"polyline", "circle"}, 25.4, endMills(std::vector<ToolEntry>{}), std::nullopt,
                          DisplayUnit::inch);
        ExtrudeDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(extrudeField<QComboBox>(&dialog, "tool")->count(), 0);
        QCOMPARE(extrudeField<QLineEdit>(&dialog, "thickness")->text(), QStringLiteral("1"));
        auto* form = dialog.findChild<QFormLayout*>();
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(extrudeField<QLineEdit>(&dialog, "thickness")))->text(),
                 QStringLiteral("Grubość materiału in:"));
        auto* extrude = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        // The operation switch is still on here and there is no tool to cut with, so the click is
        // refused and the dialog stays open.
        QTest::mouseClick(extrude, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QString::fromUtf8(ExtrudeForm::noEndMill.data(), qsizetype(ExtrudeForm::noEndMill.size())));
        expectNothingClipped(&dialog);
        shootExtrude(&dialog, "extrude-dialog-inch.png");
        // With the operation switched off no tool is needed: the same click now succeeds, and the
        // request holds no tool.
        extrudeField<QCheckBox>(&dialog, "operation")->click();
        QTest::mouseClick(extrude, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!model.apply().tool);
    }
};

QV_GUI_TEST(ExtrudeDialogTest)

}  // namespace qv::test

#include "ExtrudeDialogTest.moc"
