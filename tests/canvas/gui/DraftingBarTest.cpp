// The drafting bar as a user meets it: control sizes and kinds, typed sizes with Return and Esc, the grid
// step, the nudge segments, the unit menu items, and a screenshot with a rectangle half drawn.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DraftingBar.h"
#include "canvas/gui/DrawingView.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "</objects></layer></layers></CADFile>\n";

// A controller on headless services with its window shown and the plate open.
struct Shell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    Shell() {
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        for (const char* key : {"draft.step", "draft.grid", "draft.points", "draft.moveStep", "draft.tangentRadius"})
            Settings::shared().remove(key);
        writeAll(folder / "Płyta.cb", kPlate);
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
        if (!QTest::qWaitForWindowExposed(controller.window())) qWarning("window not exposed");
    }
    ~Shell() { DisplayUnit::setTestOverride(std::nullopt); }
    DraftingBar& bar() { return *controller.draftingBar(); }
    DraftingCommands& commands() { return *controller.drafting(); }
    CanvasState& canvas() { return controller.drawingView()->state(); }
    // A drafting click as the canvas hands it over.
    void click(double x, double y) {
        if (auto command = canvas().draft.click(V(x, y))) commands().commitDraft(*command);
        commands().focusTypedIfNeeded();
    }
    void pointer(double x, double y) {
        canvas().draft.updateCursor(V(x, y));
        commands().updateTypedLive();
    }
    QString status() const { return controller.status()->text(); }
};

}  // namespace

class DraftingBarTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAndSizes() {
        Shell shell;
        DraftingBar& bar = shell.bar();
        QCOMPARE(bar.draftPopup()->width(), 170);
        QCOMPARE(bar.draftPopup()->count(), 18);
        QCOMPARE(bar.gridStepField()->width(), 76);
        QVERIFY(bar.gridStepField()->isEditable());
        QVERIFY(bar.gridStepField()->completer() == nullptr);
        QCOMPARE(bar.gridStepField()->count(), 8);
        QCOMPARE(bar.gridStepField()->currentText(), QStringLiteral("10"));
        QCOMPARE(bar.gridUnitLabel()->text(), QStringLiteral("mm   "));
        QVERIFY(!bar.gridToggle()->isChecked());
        QVERIFY(bar.pointToggle()->isChecked());
        QCOMPARE(bar.typedFieldA()->width(), 72);
        QVERIFY(!bar.typedFieldA()->isVisible());
        // Tools without their commands in this version are listed but cannot be chosen.
        auto* model = qobject_cast<QStandardItemModel*>(bar.draftPopup()->model());
        QVERIFY(model);
        for (DraftMode mode : DraftMode::allCases())
            QCOMPARE(model->item(int(mode.value))->isEnabled(), DraftingCommands::available(mode));
        QVERIFY(!model->item(int(DraftMode::trim))->isEnabled());
        // The nudge segments are exclusive.
        QVERIFY(bar.moveStepButton(0)->isChecked());
        QTest::mouseClick(bar.moveStepButton(1), Qt::LeftButton);
        QVERIFY(!bar.moveStepButton(0)->isChecked());
        QCOMPARE(shell.status(), QStringLiteral("Krok przesuwania: 0,1 mm (M i strzałki; Shift = ×10)"));
        QCOMPARE(shell.canvas().moveStep, 0.1);
        QVERIFY(shell.controller.window()->findChild<QPushButton*>(QStringLiteral("finishDraft")));
        QVERIFY(shell.controller.window()->findChild<QPushButton*>(QStringLiteral("cancelDraft")));
    }

    void typedCircleWithReturn() {
        Shell shell;
        shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Okrąg od środka · C"))->trigger();
        QCOMPARE(shell.canvas().draft.mode, DraftMode::circle);
        QCOMPARE(shell.bar().draftPopup()->currentIndex(), int(DraftMode::circle));
        shell.click(10, 10);
        shell.pointer(13, 14);
        QLineEdit* field = shell.bar().typedFieldA();
        QVERIFY(field->isVisible());
        QCOMPARE(field->text(), QStringLiteral("10"));
        QTRY_VERIFY(field->hasFocus());  // handed over on the next turn of the event loop
        QCOMPARE(field->selectedText(), QStringLiteral("10"));
        QTest::keyClicks(field, QStringLiteral("25"));
        shell.pointer(20, 20);  // typing froze the live value
        QCOMPARE(field->text(), QStringLiteral("25"));
        QTest::keyClick(field, Qt::Key_Return);
        const Project& project = *shell.controller.session().project();
        QCOMPARE(project.shapes().size(), size_t(2));
        const Shape& circle = project.shapes().back();
        QCOMPARE(*circle.diameter(), 25.0);
        QCOMPARE(shell.controller.session().history().undoName(), std::string("Narysuj okrąg"));
        QVERIFY(shell.canvas().selected.contains(circle.id()));
        QCOMPARE(shell.canvas().draft.mode, DraftMode::circle);
        // Esc in a typed field ends the tool.
        shell.click(50, 50);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(shell.canvas().draft.mode, DraftMode::select);
        QVERIFY(!field->isVisible());
    }

    void gridStepTypedAndRefused() {
        Shell shell;
        QComboBox* grid = shell.bar().gridStepField();
        grid->lineEdit()->selectAll();
        QTest::keyClicks(grid->lineEdit(), QStringLiteral("0,5"));
        QTest::keyClick(grid->lineEdit(), Qt::Key_Return);
        QCOMPARE(shell.canvas().gridStep, 0.5);
        QCOMPARE(Settings::shared().number("draft.step"), std::optional<double>(0.5));
        grid->lineEdit()->selectAll();
        QTest::keyClicks(grid->lineEdit(), QStringLiteral("200000"));
        QTest::keyClick(grid->lineEdit(), Qt::Key_Return);
        QCOMPARE(shell.platform.alerts.shown.size(), size_t(1));  // one alert, not one per signal
        QCOMPARE(shell.platform.alerts.shown.back().informative,
                 std::string("Krok siatki musi wynosić od 0,0001 do 100000 jednostek."));
        QCOMPARE(grid->currentText(), QStringLiteral("0,5"));
        QCOMPARE(shell.canvas().gridStep, 0.5);
        QCOMPARE(grid->count(), 8);  // a typed step is not added to the presets
    }

    void unitMenuItemsSwitchTheBar() {
        Shell shell;
        QAction* inches = shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Wyświetlaj w calach"));
        QVERIFY(inches && inches->isEnabled());
        inches->trigger();
        QCOMPARE(shell.bar().moveStepButton(0)->text(), QStringLiteral("0,1\""));
        QVERIFY(shell.bar().moveStepButton(0)->isChecked());
        QCOMPARE(shell.canvas().moveStep, 2.54);
        QCOMPARE(shell.bar().gridStepField()->count(), 6);
        QCOMPARE(shell.bar().gridUnitLabel()->text(), QStringLiteral("in   "));
        QVERIFY(shell.bar().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-bar-inches.png")));
        shell.controller.action(QStringLiteral("Plik"), QStringLiteral("Wyświetlaj w milimetrach"))->trigger();
        QCOMPARE(shell.bar().moveStepButton(0)->text(), QStringLiteral("1"));
        QCOMPARE(shell.status(), QStringLiteral("Jednostki: milimetry."));
    }

    void postedCallsReachOnlyLiveObjects() {
        {
            Shell shell;
            shell.platform.form.answers.push_back(std::vector<std::string>{"20", "10", "0"});
            shell.controller.postMeasuredDistance({V(0, 0), V(10, 0)}, "1", std::nullopt);
            QVERIFY(shell.platform.form.shown.empty());  // not before the next turn
            QTRY_COMPARE(shell.platform.form.log.size(), size_t(1));
            QCOMPARE(shell.controller.session().history().undoName(), std::string("Ustaw odległość"));
            QVERIFY(shell.status().startsWith(QStringLiteral("Odległość ustawiona: 20 mm")));
        }
        auto shell = std::make_unique<Shell>();
        shell->controller.postMeasuredDistance({V(0, 0), V(10, 0)}, "1", std::nullopt);
        shell->commands().startDraft(DraftMode::circle);
        shell->click(0, 0);  // posts the focus hand-off
        shell.reset();
        QApplication::processEvents();  // both posted calls find their objects gone and do nothing
    }

    void screenshotWithRectangleHalfDrawn() {
        Shell shell;
        shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Prostokąt · R"))->trigger();
        shell.click(20, 10);
        shell.pointer(60, 35);
        QApplication::processEvents();
        QCOMPARE(shell.bar().typedFieldA()->text(), QStringLiteral("40"));
        QCOMPARE(shell.bar().typedFieldB()->text(), QStringLiteral("25"));
        QVERIFY(shell.bar().typedLabelA()->isVisible());
        // Every control fits the bar's height.
        for (QWidget* child : shell.bar().findChildren<QWidget*>())
            if (child->isVisible() && child->parentWidget() == &shell.bar())
                QVERIFY2(child->geometry().bottom() < shell.bar().height() && child->y() >= 0,
                         qPrintable(child->objectName()));
        QVERIFY(shell.bar().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-bar.png")));
        QVERIFY(shell.controller.window()->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/drafting-window.png")));
    }
};

QV_GUI_TEST(DraftingBarTest)

}  // namespace qv::test

#include "DraftingBarTest.moc"
