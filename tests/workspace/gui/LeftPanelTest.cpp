// The left panel as a user works it: one click and typing into the inspector, a choice from a combo box,
// collapsing a group across selections, the System tab, and the display unit refilling the rows.
#include <algorithm>
#include <set>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "cam/CAMValidation.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/SketchSolver.h"
#include "document/ParameterChoices.h"
#include "canvas/DraftingCommands.h"
#include "document/Xml.h"
#include "platform/Loc.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/WholeTexts.h"
#include "shell/AppController.h"
#include "workspace/InspectorTestSupport.h"
#include "workspace/gui/InspectorView.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

// A running program for one test: the controller on a headless platform, with the project written
// to a temporary folder and loaded from there as a file. Members are destroyed in reverse order,
// so the controller goes before the platform whose services it was built from; keep their order.
struct Desk {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    // `defaultSize`: the main window as the program opens it, else 1400 × 900.
    explicit Desk(bool defaultSize = false, const std::string& bytes = inspectorProject()) {
        // These two settings are shared by the whole process, so a view mode left behind by an
        // earlier test would change which rows appear. They are removed before the controller
        // starts.
        Settings::shared().remove("inspector.alpha");
        Settings::shared().remove("inspector.advanced");
        controller.start({"quorvane"});
        writeAll(folder / "p.cb", bytes);
        controller.session().load(folder / "p.cb");
        if (!defaultSize) controller.window()->resize(1400, 900);
        controller.window()->show();
    }
    LeftPanel& panel() { return *controller.leftPanel(); }
    InspectorTable& table() { return *panel().table(); }
    Project& project() { return *controller.session().project(); }
    // Finds the element again at each call, so tests can use it after an edit without holding an
    // old pointer. An index past the end throws.
    xmlNode* operation(size_t i) { return project().operations().at(i).node(); }
    void selectOperation(size_t i) { controller.selectOperation(operation(i)); }
    // Searches the inspector's rows by key and gives -1 when the key has no row, as for a row in a
    // collapsed group or one left to the advanced view. Tests use -1 to check for absence, and
    // look rows up again after a change because the indices shift.
    int row(const std::string& key) {
        for (size_t i = 0; i < panel().inspector().rowCount(); ++i)
            if (panel().inspector().row(i).key == key) return static_cast<int>(i);
        return -1;
    }
    // The centre of the cell in the viewport's coordinates, which is why click() sends the mouse
    // event to the viewport and not to the table. A row scrolled out of sight gives a point
    // outside the viewport and must be scrolled to first.
    QPoint cell(int row, int column) {
        return table().visualRect(table().model()->index(row, column)).center();
    }
    void click(int row, int column) { QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cell(row, column)); }
};

// The inspector project with its pocket holding every parameter an operation may hold and the machining
// options every child the program knows, from the program's own lists (a choice at its first value, any
// other value 1), so that every label the inspector can show is on show.
std::string everyRowProject() {
    std::string parameters, options;
    for (const std::string& key : CAMValidation::operationParameters()) {
        // The base pocket has its own TargetDepth already, as the text searched for below shows,
        // so it must not be added a second time.
        if (key == "Name" || key == "primitive" || key == "TargetDepth") continue;
        const auto choices = polishChoices(key);
        std::string value = choices.empty() ? "1" : choices.front().first;
        // Lead-in, lead-out and holding tabs hold child elements instead of plain text, so the
        // value 1 would not fit them.
        if (key == "LeadInMove" || key == "LeadOutMove") value = "<LeadInType>Spiral</LeadInType>";
        if (key == "HoldingTabs") value = "<TabMethod>None</TabMethod>";
        parameters += "<" + key + " state=\"Value\">" + value + "</" + key + ">";
    }
    for (const std::string& key : CAMValidation::optionChildren())
        if (key != "Stock" && key != "machineops" && key != "PostProcessor") options += "<" + key + ">1</" + key + ">";
    std::string bytes = inspectorProject();
    const std::string pocket = "<TargetDepth>-2</TargetDepth></pocket>";
    // The parameters go in just before the pocket's end tag. If the base project no longer held
    // this exact text, find would give npos and replace would throw, so a mismatch cannot pass as
    // a project without the extra rows.
    bytes.replace(bytes.find(pocket), pocket.size(), "<TargetDepth>-2</TargetDepth>" + parameters + "</pocket>");
    const std::string end = "</MachiningOptions>";
    return bytes.replace(bytes.find(end), end.size(), options + end);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each builds its own Desk, so
// documents and windows are not shared, but the stored settings and the display unit are put back
// by hand where a slot changes them for good.
class LeftPanelTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsTheWindowSettings() {
        Desk desk;
        InspectorTable& table = desk.table();
        QCOMPARE(table.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Parametr"));
        QCOMPARE(table.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Wartość"));
        QCOMPARE(table.horizontalHeader()->sectionSize(0), 150);
        QVERIFY(table.horizontalHeader()->stretchLastSection());
        QCOMPARE(table.verticalHeader()->defaultSectionSize(), 21);
        QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(table.showGrid());
        QCOMPARE(desk.panel().minimumWidth(), 300);
        QCOMPARE(desk.panel().leftSplit()->orientation(), Qt::Vertical);
        QCOMPARE(desk.panel().leftSplit()->widget(0)->minimumHeight(), 140);
        QCOMPARE(desk.panel().leftSplit()->widget(1)->minimumHeight(), 200);
        // Nothing is selected after loading, so the heading is the general one and not the name of
        // an item.
        QCOMPARE(desk.panel().heading()->text(), QStringLiteral("Właściwości"));
    }

    void oneClickThenTypingAndEnterStoresTheValue() {
        Desk desk;
        desk.selectOperation(0);
        QCOMPARE(desk.panel().heading()->text(), QStringLiteral("Profil 1"));
        const int depth = desk.row("TargetDepth");
        // The row must exist before it is clicked: with -1 the model index would be invalid and
        // the click would land nowhere useful.
        QVERIFY(depth >= 0);
        // A click on the label column never edits.
        desk.click(depth, 0);
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        desk.click(depth, 1);
        auto* editor = desk.table().findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("-3"));
        // The whole text is selected as the editor opens, so the typed keys replace it. Otherwise
        // "2,5" would be added to "-3" instead of taking its place.
        QCOMPARE(editor->selectedText(), QStringLiteral("-3"));
        // Typed with a decimal comma, stored with a point: the file gets 2.5, and the element is
        // marked with the state "Value".
        QTest::keyClicks(editor, QStringLiteral("2,5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits Enter on the next turn of the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(serializeNode(child(desk.operation(0), "TargetDepth")),
                                  std::string("<TargetDepth state=\"Value\">2.5</TargetDepth>"), workDeadlineMs);
        // The operation is selected again and its row shows the new, explicit value.
        const int again = desk.row("TargetDepth");
        QCOMPARE(desk.table().model()->index(again, 1).data().toString(), QStringLiteral("2.5"));
        // The state column's word for a value set on the operation itself; such a value is shown
        // in upright type.
        QCOMPARE(desk.panel().inspector().rows()[static_cast<size_t>(again)].state, std::string("Jawna"));
        QVERIFY(!desk.table().model()->index(again, 1).data(Qt::FontRole).value<QFont>().italic());

        // A word is refused with the number message; the document keeps its value.
        desk.selectOperation(0);
        desk.click(desk.row("TargetDepth"), 1);
        editor = desk.table().findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The refusal arrives through the platform's alerts after Enter has been handled, so the
        // test waits for the alert before it reads the message.
        QTRY_VERIFY_WITH_TIMEOUT(!desk.platform.alerts.shown.empty(), workDeadlineMs);
        QCOMPARE(desk.platform.alerts.shown.back().informative, std::string("Nieprawidłowa liczba: abc"));
        QCOMPARE(text(desk.operation(0), "TargetDepth"), std::string("2.5"));
    }

    void aChoiceFromTheComboBoxIsStored() {
        Desk desk;
        desk.selectOperation(0);
        const int side = desk.row("InsideOutside");
        // The cell shows the translated choice, while the file keeps the format's own word:
        // choosing "Wewnątrz" below stores "Inside".
        QCOMPARE(desk.table().model()->index(side, 1).data().toString(), QStringLiteral("Na zewnątrz"));
        desk.click(side, 1);
        auto* combo = desk.table().findChild<QComboBox*>(QStringLiteral("inspectorChoice"));
        QVERIFY(combo);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->itemText(0), QStringLiteral("Wewnątrz"));
        combo->hidePopup();
        combo->setCurrentIndex(0);
        // In Qt, setCurrentIndex does not send activated, which is kept for choices made by the
        // user. The test sends it itself after closing the popup to stand for the user's click.
        emit combo->activated(0);
        // Read without waiting: a choice is stored as soon as activated is handled, unlike typed
        // text, which is committed on a later turn of the event loop.
        QCOMPARE(serializeNode(child(desk.operation(0), "InsideOutside")),
                 std::string("<InsideOutside state=\"Value\">Inside</InsideOutside>"));
        QCOMPARE(desk.controller.session().history().undoName(), std::string("Zmiana parametru"));
    }

    void aCollapsedGroupStaysCollapsedAndItsHeaderIsNeverSelected() {
        Desk desk;
        desk.selectOperation(0);
        // A group header's key is "§category" followed by the group's title as shown, so this
        // lookup depends on the interface being in Polish.
        const int header = desk.row("§categoryNarzędzie");
        QVERIFY(header >= 0);
        desk.click(header, 0);
        QCOMPARE(desk.table().model()->index(desk.row("§categoryNarzędzie"), 0).data().toString(),
                 QStringLiteral("▸ Narzędzie"));
        // The rows of a collapsed group leave the inspector's row list altogether; they are not
        // merely hidden in the table.
        QCOMPARE(desk.row("LibraryTool"), -1);
        QVERIFY(desk.table().selectionModel()->selectedIndexes().isEmpty());
        // Selecting another operation fills the inspector anew, and the group must come back
        // closed. The collapsed state therefore belongs to the group and not to the operation.
        desk.selectOperation(1);
        QCOMPARE(desk.panel().heading()->text(), QStringLiteral("Kieszeń"));
        QCOMPARE(desk.table().model()->index(desk.row("§categoryNarzędzie"), 0).data().toString(),
                 QStringLiteral("▸ Narzędzie"));
        QCOMPARE(desk.row("LibraryTool"), -1);
        // The band spans both columns.
        QCOMPARE(desk.table().columnSpan(desk.row("§categoryNarzędzie"), 0), 2);
    }

    void theSystemTabRebuildsItsTreeAndRysunekRebuildsNothing() {
        Desk desk;
        QTabBar* tabs = desk.panel().leftTabs();
        QCOMPARE(tabs->tabText(0), QStringLiteral("Rysunek"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("System"));
        QVERIFY(desk.panel().systemTree()->isHidden());
        tabs->setCurrentIndex(1);
        // The counter shows when the System tree is built: once on opening its tab, and not again
        // on going back to the drawing tab, where it still reads 1.
        QCOMPARE(desk.panel().systemRebuilds(), 1);
        QVERIFY(!desk.panel().systemTree()->isHidden());
        QVERIFY(desk.controller.projectTree()->view()->isHidden());
        QTreeWidget* system = desk.panel().systemTree();
        QCOMPARE(system->topLevelItemCount(), 6);
        QCOMPARE(system->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("Brak — Obróbka skrawaniem → Importuj folder stylów"));
        // Items with children must be open. Those without any are let through, as there is nothing
        // to open.
        for (int i = 0; i < system->topLevelItemCount(); ++i)
            QVERIFY(system->topLevelItem(i)->childCount() == 0 || system->topLevelItem(i)->isExpanded());
        tabs->setCurrentIndex(0);
        QCOMPARE(desk.panel().systemRebuilds(), 1);
        QVERIFY(!desk.controller.projectTree()->view()->isHidden());
        QVERIFY(desk.panel().systemTree()->isHidden());
    }

    void theDisplayUnitRefillsTheRows() {
        Desk desk;
        desk.selectOperation(0);
        // The unit is set through the drafting commands and the operation is not selected again,
        // so the panel has to refill its rows by itself.
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::inch);
        const int depth = desk.row("TargetDepth");
        QCOMPARE(desk.table().model()->index(depth, 0).data().toString(), QStringLiteral("Głębokość docelowa [in]"));
        // -3 mm divided by 25.4 is -0.11811, shown with four decimals and a decimal comma.
        QCOMPARE(desk.table().model()->index(depth, 1).data().toString(), QStringLiteral("-0,1181"));
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        // Exactly -3 comes back because the stored value never changed. Converting the rounded
        // text would give -0.1181 × 25.4 = -2.99974.
        QCOMPARE(desk.table().model()->index(desk.row("TargetDepth"), 1).data().toString(), QStringLiteral("-3"));
    }

    // At the main window's default size, in every language and display unit, every item of the tree shows its heading,
    // subtitle and labels whole, each label from the tables rather than a key the program knows, its choices
    // whole (wrapped, or whole on hover), and no two of its rows share one label (pictures of the pocket in
    // Polish, English and German).
    void inspectorReadsWholeInEveryLanguage() {
        inEveryLanguage([](const std::string& code) {
            Desk desk(true, everyRowProject());
            desk.panel().advancedToggle()->click();
            ProjectTree& tree = desk.controller.projectTree()->tree();
            std::vector<const TreeItem*> items;
            // A std::function, because the lambda has to call itself. The row addresses it
            // gathers, parents before children, are used through both units below, so nothing in
            // those loops may rebuild the tree.
            std::function<void(const TreeItem*)> walk = [&](const TreeItem* item) {
                items.push_back(item);
                for (const auto& child : item->children) walk(child.get());
            };
            for (const auto& root : tree.roots()) walk(root.get());
            InspectorTable& table = desk.table();
            const QString language = QString::fromStdString(code);
            if (picturedLanguage(code)) {
                desk.selectOperation(1);
                QCoreApplication::processEvents();
                QVERIFY(desk.panel().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-%1.png").arg(language)));
                // The tool and feed rows further down.
                table.scrollTo(table.model()->index(desk.row("SpindleSpeed"), 0), QAbstractItemView::PositionAtCenter);
                QCoreApplication::processEvents();
                QVERIFY(desk.panel().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-%1-feeds.png").arg(language)));
                // Goes back to the top after the second picture, so the measuring below starts
                // from the usual position.
                table.scrollToTop();
            }
            std::set<std::string, std::less<>> knownKeys = CAMValidation::operationParameters();
            knownKeys.insert(CAMValidation::optionChildren().begin(), CAMValidation::optionChildren().end());
            QStringList faults;
            for (const DisplayUnit unit : {DisplayUnit::mm, DisplayUnit::inch})
            for (const TreeItem* item : items) {
                desk.controller.drafting()->setDisplayUnit(unit);
                tree.setSelection({item});
                // The pending layout has to run before anything is measured, since the column
                // widths and the heights of wrapped rows are read from the table.
                QCoreApplication::processEvents();
                const QString where = language + (unit == DisplayUnit::inch ? " [in] · " : " · ") + QString::fromStdString(item->title);
                for (const QString& cut : cutTexts(&desk.panel())) faults << where + ": " + cut;
                QStringList labels;
                for (int row = 0; row < table.model()->rowCount(); ++row) {
                    // A group header is recognised by its span over both columns. It is measured
                    // once, against the full width of the viewport.
                    const bool header = table.columnSpan(row, 0) == 2;
                    for (int column : {0, 1}) {
                        const QModelIndex index = table.model()->index(row, column);
                        // A value is the user's own data unless it is one of the row's choices.
                        if (column == 1 && (header || !index.data(InspectorTableModel::choiceIndexRole).isValid())) continue;
                        QStyleOptionViewItem option;
                        option.initFrom(table.viewport());
                        option.font = index.data(Qt::FontRole).value<QFont>();
                        const int needed = table.itemDelegate()->sizeHint(option, index).width();
                        const int room = header ? table.viewport()->width() : table.columnWidth(column);
                        // Too long for one line, the text wraps: every word fits and every line shows.
                        const QString text = index.data().toString();
                        const QFontMetrics metrics(option.font);
                        // What the delegate adds around the text. With a hint of 190 for a text
                        // 180 wide the frame is 10, so in a column of 150 the text has 140 to wrap
                        // in. It counts as cut if a single word is wider than 140, or if the
                        // wrapped lines are higher than the row.
                        const int frame = needed - metrics.horizontalAdvance(text);
                        // The height of 10000 is far more than any row, so the width alone decides
                        // where the lines break.
                        const QRect lines = metrics.boundingRect(QRect(0, 0, room - frame, 10000), Qt::TextWordWrap, text);
                        const bool cut = needed > room && (lines.width() > room - frame || lines.height() > table.rowHeight(row));
                        // A choice may show its whole text on hover instead.
                        const bool hovered = column == 1 && index.data(Qt::ToolTipRole).toString().startsWith(text + u'\n');
                        if (cut && !hovered)
                            faults << QStringLiteral("%1: %2 needs %3 of %4").arg(where, text).arg(needed).arg(room);
                    }
                    if (header) continue;
                    const InspectorRow shown = desk.panel().inspector().row(static_cast<size_t>(row));
                    // A missing translation shows as the bare key, or as the key followed by a
                    // unit in brackets, so both forms are faults.
                    if (knownKeys.contains(shown.key) && (shown.label == shown.key || shown.label.starts_with(shown.key + " [")))
                        faults << where + ": the key " + QString::fromStdString(shown.key) + " as its label";
                    labels << table.model()->index(row, 0).data().toString();
                }
                // std::unique drops only neighbours that are equal, so the labels are sorted
                // first. It does not shorten the list it works on, so the two sizes differ exactly
                // when a label occurs twice.
                labels.sort();
                const QStringList distinct(labels.begin(), std::unique(labels.begin(), labels.end()));
                if (distinct.size() != labels.size()) faults << where + ": one label for two rows in " + labels.join(" | ");
            }
            if (picturedLanguage(code)) {
                desk.controller.drafting()->setDisplayUnit(DisplayUnit::inch);
                desk.selectOperation(0);
                QCoreApplication::processEvents();
                QVERIFY(desk.panel().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-%1-in.png").arg(language)));
            }
            desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
            faults.removeDuplicates();
            // The faults of a language are gathered and reported together, so one run shows them
            // side by side. A failure returns from the lambda alone, after the unit has been put
            // back, and the setting below is still removed.
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        });
        Settings::shared().remove("inspector.advanced");
    }

    // The point rows of a polyline are shown and typed in the display unit like its dimensions, either way;
    // the panel is written out in both units for a look.
    void pointRowsFollowTheDisplayUnit() {
        Desk desk;
        desk.controller.selectShape("2");
        // Both helpers look the row up by key at each call, because a change of unit refills the
        // rows.
        const auto label = [&desk](const std::string& key) {
            return desk.table().model()->index(desk.row(key), 0).data().toString();
        };
        const auto value = [&desk](const std::string& key) {
            return desk.table().model()->index(desk.row(key), 1).data().toString();
        };
        // A failed save returns from this lambda and not from the test, so the checks after the
        // pictures still run.
        const auto shot = [&desk](const char* unit) {
            QVERIFY(desk.panel().grab().toImage().save(
                QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-points-%1-%2.png")
                    .arg(QString::fromStdString(Loc::code()), QString::fromLatin1(unit))));
        };
        // Both written out first, in the run's language, for a look.
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        shot("mm");
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::inch);
        shot("inch");
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        // Keys count from 0 and labels from 1, so "p:2" is "Punkt 3".
        QCOMPARE(label("p:2"), QStringLiteral("Punkt 3"));
        QCOMPARE(value("p:2"), QStringLiteral("20,10,0;0.5"));
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::inch);
        QCOMPARE(label("p:2"), QStringLiteral("Punkt 3 [in]"));
        // 20 and 10 divided by 25.4 give 0.7874 and 0.3937. The number after the semicolon is not
        // a length and stays 0.5 in both units. The decimals here use a point, since the comma
        // separates the coordinates.
        QCOMPARE(value("p:2"), QStringLiteral("0.7874,0.3937,0;0.5"));
        QCOMPARE(label("geo:w"), QStringLiteral("Szerokość [in]"));
        // A point typed in inches is stored in millimetres; the coordinates left as shown keep their value.
        const std::string before = serializeNode(child(desk.project().shape("2")->node(), "pts"));
        desk.click(desk.row("p:2"), 1);
        auto* editor = desk.table().findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("0.7874,0.5,0;0.5"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waits for any change to the stored points, and the exact result is checked in the next
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(before != serializeNode(child(desk.project().shape("2")->node(), "pts")), workDeadlineMs);
        // y becomes 0.5 × 25.4 = 12.7. x was typed as it was shown, and 0.7874 × 25.4 would be
        // 19.99996, but the stored 20 must stay.
        QVERIFY(desk.project().shape("2")->vertices().at(2) == V(20, 12.7, 0, 0.5));
        desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        QCOMPARE(label("p:2"), QStringLiteral("Punkt 3"));
        QVERIFY(value("p:2").startsWith(QStringLiteral("20,12.")));
    }

    // A polyline of 100,000 points (as many as the drawing tools make) shows a row for every point: the
    // first and the last read whole, a point typed into the last row is stored, the alphabetical view keeps
    // the points in their order. The panel is written out with it and with a small polyline for a look.
    void aLargePolylineShowsEveryPointRow() {
        constexpr size_t count = 100'000;
        std::string points;
        // y runs from 0 to 6 over and over, which makes neighbouring points differ. The last point
        // has 99999 % 7 = 4, so its row must read "99999,4,0;0".
        for (size_t i = 0; i < count; ++i) points += "<p>" + std::to_string(i) + "," + std::to_string(i % 7) + ",0</p>";
        std::string bytes = inspectorProject();
        const std::string small = "<pline id=\"2\"";
        // The large polyline goes in just before object 2, which stays in the project so the two
        // can be compared.
        bytes.insert(bytes.find(small), "<pline id=\"9\" Closed=\"true\"><pts>" + points + "</pts></pline>");
        Desk desk(true, bytes);
        Inspector& inspector = desk.panel().inspector();
        InspectorTable& table = desk.table();
        desk.controller.selectShape("2");
        QCoreApplication::processEvents();
        QVERIFY(desk.panel().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-small-polyline.png")));
        const size_t smallRows = inspector.rowCount();
        desk.controller.selectShape("9");
        // The small polyline has three points and the other rows are the same for both, so the
        // difference is exactly the point rows: none is left out or summed up.
        QCOMPARE(inspector.rowCount(), smallRows - 3 + count);
        const int first = desk.row("p:0");
        QVERIFY(first >= 0);
        const int last = first + static_cast<int>(count) - 1;
        const auto cell = [&table](int row, int column) { return table.model()->index(row, column).data().toString(); };
        QCOMPARE(cell(first, 0), QStringLiteral("Punkt 1"));
        QCOMPARE(cell(first, 1), QStringLiteral("0,0,0;0"));
        QCOMPARE(cell(last, 0), QStringLiteral("Punkt 100000"));
        QCOMPARE(cell(last, 1), QStringLiteral("99999,4,0;0"));
        // The next group follows the last point directly, so no further row stands between them.
        QCOMPARE(cell(last + 1, 0), QStringLiteral("▾ Transformacja"));
        // Whole on one line: the label column holds the longest number, each row is one line high.
        for (int row : {first, last}) {
            QStyleOptionViewItem option;
            option.initFrom(table.viewport());
            QVERIFY(table.itemDelegate()->sizeHint(option, table.model()->index(row, 0)).width() <= table.columnWidth(0));
            // 21 is the table's default row height, so the row has not grown to wrap its text.
            QCOMPARE(table.rowHeight(row), 21);
        }
        QCoreApplication::processEvents();
        table.scrollTo(table.model()->index(last, 0), QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
        // The click below goes to a position in the viewport, so the last row must really have
        // been scrolled into view.
        QVERIFY(table.viewport()->rect().contains(desk.cell(last, 1)));
        QVERIFY(desk.panel().grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-large-polyline.png")));
        desk.click(last, 1);
        auto* editor = table.findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("99999,4,0;0"));
        QTest::keyClicks(editor, QStringLiteral("99999,12.5,0;0"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(desk.project().shape("9")->vertices().back(), V(99999, 12.5, 0), workDeadlineMs);
        QCOMPARE(cell(desk.row("p:99999"), 1), QStringLiteral("99999,12.5,0;0"));
        QCOMPARE(desk.project().shape("9")->vertices().size(), count);
        desk.panel().alphabeticalButton()->click();
        const int sorted = desk.row("p:0");
        // Sorting the labels as text would put "Punkt 10" right after "Punkt 1". The points must
        // keep their number order here too.
        QCOMPARE(cell(sorted + 1, 0), QStringLiteral("Punkt 2"));
        QCOMPARE(cell(sorted + static_cast<int>(count) - 1, 0), QStringLiteral("Punkt 100000"));
        desk.panel().categoriesButton()->click();
        Settings::shared().remove("inspector.alpha");
    }

    // A centre typed into the inspector moves the circle by a matrix of short numbers, in either unit: the
    // matrix row reads 61.04, never 61.040000000000006. The panel is written out for a look.
    void aTypedCentreMovesTheCircleByShortNumbers() {
        for (const DisplayUnit unit : {DisplayUnit::inch, DisplayUnit::mm}) {
            Desk desk;
            desk.controller.drafting()->setDisplayUnit(unit);
            desk.controller.selectShape("1");
            // Both texts mean the same centre, as 2.6 × 25.4 = 66.04, so the same matrix is
            // expected from either unit.
            const QString typed = unit == DisplayUnit::inch ? QStringLiteral("2.6") : QStringLiteral("66.04");
            desk.click(desk.row("geo:cx"), 1);
            auto* editor = desk.table().findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
            QVERIFY(editor);
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            // Waits until the circle has a matrix with its numbers; the typed centre is stored
            // there as a move.
            QTRY_VERIFY_WITH_TIMEOUT(attr(child(desk.project().shape("1")->node(), "mat"), "m") != std::optional<std::string>(),
                                     workDeadlineMs);
            const QString matrixRow = desk.table().model()->index(desk.row("mat"), 1).data().toString();
            // The thirteenth number is the move along x. It is 61.04, the distance from the
            // circle's centre at 5 to 66.04; plain subtraction of doubles would leave the long
            // tail of digits.
            QCOMPARE(matrixRow, QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0 61.04 0 0 1"));
            // The centre is shown with a decimal comma although it was typed with a point.
            QCOMPARE(desk.table().model()->index(desk.row("geo:cx"), 1).data().toString(),
                     unit == DisplayUnit::inch ? QStringLiteral("2,6") : QStringLiteral("66,04"));
            QVERIFY(desk.panel().grab().toImage().save(
                QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-typed-centre-%1.png")
                    .arg(unit == DisplayUnit::inch ? QStringLiteral("inch") : QStringLiteral("mm"))));
            desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        }
    }

    // A corner of a rectangle drawn with the rectangle tool, typed into the inspector in mm and in inches:
    // its edges stay horizontal and vertical (the neighbouring corners follow) and the drawn constraints
    // still hold. The window is written out in both units for a look.
    void aTypedCornerKeepsTheRectangleRectangular() {
        // Drawn once, outside the loop. Each unit loads its own copy of the bytes, so the inch run
        // starts from the untouched rectangle and not from the corner typed in mm.
        Project drawn = Project::blank();
        const std::string id = drawn.addRect(V(0, 0), 100, 50);
        addConstraintMarkers(drawn, id, {"ch:0", "cv:1", "ch:2", "cv:3"});
        for (const DisplayUnit unit : {DisplayUnit::mm, DisplayUnit::inch}) {
            const bool inch = unit == DisplayUnit::inch;
            Desk desk(false, drawn.data());
            desk.controller.drafting()->setDisplayUnit(unit);
            desk.controller.selectShape(id);
            desk.controller.fit();
            desk.click(desk.row("p:0"), 1);
            auto* editor = desk.table().findChild<QLineEdit*>(QStringLiteral("inspectorEditor"));
            QVERIFY(editor);
            editor->selectAll();
            QTest::keyClicks(editor, inch ? QStringLiteral("0.7,0.3,0;0") : QStringLiteral("90,45,0;0"));
            QTest::keyClick(editor, Qt::Key_Return);
            // The typed inches in millimetres: 0.7 × 25.4 = 17.78 and 0.3 × 25.4 = 7.62.
            const V corner = inch ? V(17.78, 7.62) : V(90, 45);
            QTRY_VERIFY_WITH_TIMEOUT(desk.project().shape(id)->vertices().at(0) == corner, workDeadlineMs);
            const std::vector<V> points = desk.project().shape(id)->vertices();
            // Traced in mm: with corner 0 at (90, 45), corner 1 takes its y and becomes (100, 45),
            // corner 3 takes its x and becomes (90, 50), and the opposite corner 2 stays at (100,
            // 50).
            QCOMPARE(points.at(1), V(100, corner.y));
            QCOMPARE(points.at(2), V(100, 50));
            QCOMPARE(points.at(3), V(corner.x, 50));
            QVERIFY(desk.platform.alerts.shown.empty());
            // The constraints are checked on a project read again from the bytes, so what would be
            // saved is judged and not just the state in memory. An empty result means that none is
            // broken.
            const Project reread(desk.project().data());
            QCOMPARE(brokenConstraint(drawn, reread, id), std::optional<std::string>());
            desk.controller.fit();
            QVERIFY(desk.controller.window()->grab().toImage().save(
                QStringLiteral(QUORVANE_SCREENSHOT_DIR "/inspector-typed-corner-%1.png")
                    .arg(inch ? QStringLiteral("inch") : QStringLiteral("mm"))));
            desk.controller.drafting()->setDisplayUnit(DisplayUnit::mm);
        }
    }

    void theAdvancedViewShowsEveryParameter() {
        Desk desk;
        desk.selectOperation(0);
        // Checks first that the plain view leaves this parameter out, so that the row found after
        // the toggle comes from the advanced view.
        QCOMPARE(desk.row("CutOrdering"), -1);
        desk.panel().advancedToggle()->click();
        QVERIFY(desk.row("CutOrdering") >= 0);
        QCOMPARE(Settings::shared().boolean("inspector.advanced"), std::optional<bool>(true));
        desk.panel().alphabeticalButton()->click();
        // The alphabetical view has no group headers, so their keys have no row.
        QCOMPARE(desk.row("§categoryOgólne"), -1);
        QCOMPARE(Settings::shared().boolean("inspector.alpha"), std::optional<bool>(true));
        // Both choices have been written to the shared settings, as the checks above show, and are
        // removed so that later tests start in the plain grouped view.
        Settings::shared().remove("inspector.alpha");
        Settings::shared().remove("inspector.advanced");
    }
};

QV_GUI_TEST(LeftPanelTest)

}  // namespace qv::test

#include "LeftPanelTest.moc"
