// The windows that stay open while the display unit changes, switched from the menu both ways: the part
// window and the tool library follow it in their labels and in what they read, the 3D machining window
// and the stock preview stay in millimetres, say so, and read what is typed as millimetres.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <cassert>
#include <chrono>
#include <set>

#include "SheetPaint.h"
#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "cam/CreateOperation.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "canvas/ModelFixtures.h"
#include "document/DisplayUnit.h"
#include "document/Xml.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// A disc Ø30.
const std::string kDisc =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Krążek\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects><circle id=\"1\" c=\"20,15,0\" d=\"30\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts/></CADFile>\n";

// The disc with a profile, an outline feature, the stock 10 mm and a small grid model, in the program.
struct UnitShell {
    // The platform is declared before the controller, which is built from its services and
    // destroyed before it.
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    // The id of the grid model, set inside the edit below and needed later to open the 3D
    // machining window on it.
    std::int64_t model = 0;

    UnitShell() {
        writeAll(folder / "Krazek.cb", kDisc);
        controller.start({"quorvane", (folder / "Krazek.cb").string()});
        // A flat grid: every one of the 40 × 40 cells gets the same height, -2.
        auto [bytes, params] = storedGridModel(40, 40, "0.5", [](int, int) { return -2.0f; });
        // The init captures give the lambda ordinary references, since C++17 does not let it
        // capture structured bindings by name. The edit runs outside the assert, so it is still
        // made where NDEBUG removes the check.
        [[maybe_unused]] const bool made = controller.session().mutate("Przygotuj", [&, &bytes = bytes, &params = params](Project& p) {
            CAMSettings settings;
            settings.depth = -4;
            // "1" is the id of the circle in the sample; the outline feature below refers to the
            // same object.
            createOperation(p, "profile", {"1"}, settings, false, ToolSnapshot());
            addExtrude(p, "Obrys", "outline", 10, {"1"});
            setStock(p, 10, 5);
            model = addModel3D(p, ReliefCache::shared(), "grid", "Pokrywa", bytes, params);
        });
        assert(made);
    }
    ~UnitShell() { controller.cam().waitForWorkers(); }
    void unit(DisplayUnit to) {
        controller.action(QStringLiteral("Plik"), to == DisplayUnit::inch ? QStringLiteral("Wyświetlaj w calach")
                                                                           : QStringLiteral("Wyświetlaj w milimetrach"))
            ->trigger();
        QVERIFY(DisplayUnit::current() == to);
    }
    // The window is fetched only after finish(), because the run's result comes back through a
    // worker and the main thread's queue.
    StockPreviewController* openStockPreview() {
        controller.action(QStringLiteral("Obróbka skrawaniem"), QStringLiteral("Podgląd 3D materiału (symulacja frezowania)…"))
            ->trigger();
        finish();
        return controller.stockPreview();
    }
    // The order follows the run: the sheet paints, the workers end, and their completion is
    // drained from the queue. That may start the stock simulation, whose result arrives as a
    // second queued call. If none comes before the deadline, the wait simply ends without failing
    // the test.
    void finish() {
        QVERIFY(letSheetPaint(controller.camSheet()));
        controller.cam().waitForWorkers();
        platform.mainThread.drain();
        if (platform.mainThread.waitForQueued(1, workDeadline)) platform.mainThread.drain();
    }
};

// The length units the labels of a window's fields and its column titles name: "mm" and "in" as words.
// The wrapping report texts are left out: they speak millimetres and say so.
std::set<QString> unitsNamed(const QWidget* window) {
    // A set, so that comparing it with a single unit proves two things at once: the unit is named
    // somewhere, and the other one nowhere.
    std::set<QString> units;
    QStringList texts;
    // Visibility is asked relative to the window, so labels on hidden pages do not count.
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->wordWrap()) texts << label->text();
    for (const QTableView* table : window->findChildren<QTableView*>())
        for (int column = 0; column < table->model()->columnCount(); ++column)
            texts << table->model()->headerData(column, Qt::Horizontal).toString();
    // A match may not touch a letter on either side: "Ø [in]" gives "in", while "mm/min" gives
    // only "mm", because the "in" of "min" follows a letter.
    static const QRegularExpression word(QStringLiteral("(?<![\\p{L}])(mm|in)(?![\\p{L}])"));
    for (const QString& text : texts)
        for (auto match = word.globalMatch(text); match.hasNext();) units.insert(match.next().captured(1));
    return units;
}

}  // namespace

class UnitWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void everyOpenWindowSaysTheUnitItReads() {
        using Switch = std::pair<DisplayUnit, DisplayUnit>;
        // Each direction gets a fresh shell. The second pair ends in millimetres, which leaves the
        // program-wide unit there after the test.
        for (const auto& [from, to] : {Switch{DisplayUnit::mm, DisplayUnit::inch}, Switch{DisplayUnit::inch, DisplayUnit::mm}}) {
            UnitShell shell;
            // The unit is set before any window opens, so the windows are built in it and the
            // later switch meets them already open.
            shell.unit(from);
            shell.controller.openPartWindow();
            shell.controller.showModel3D(shell.model);
            shell.controller.showToolLibrary();
            StockPreviewController* preview = shell.openStockPreview();
            PartWindow* part = shell.controller.partWindow();
            Machining3DWindow* machining = shell.controller.machining3D();
            QVERIFY(part && machining && preview && shell.controller.toolLibraryWindow());
            const std::set<QString> mm{QStringLiteral("mm")}, shown{QString::fromLatin1(from.symbol().data())};
            QCOMPARE(unitsNamed(part), shown);
            QCOMPARE(unitsNamed(shell.controller.toolLibraryWindow()), shown);
            QCOMPARE(unitsNamed(machining), mm);
            QCOMPARE(unitsNamed(preview), mm);

            shell.unit(to);
            const std::set<QString> now{QString::fromLatin1(to.symbol().data())};
            QCOMPARE(unitsNamed(part), now);
            // The library window is asked for again because the switch may replace it; the other
            // three pointers are used on, as those windows stay.
            ToolLibraryWindow* library = shell.controller.toolLibraryWindow();
            QVERIFY(library && library->isVisible());
            QCOMPARE(unitsNamed(library), now);
            QCOMPARE(unitsNamed(machining), mm);
            QCOMPARE(unitsNamed(preview), mm);

            // What is typed next is read in the unit the window names.
            const double perUnit = to == DisplayUnit::inch ? 25.4 : 1;
            // Selecting the old text first makes the typed keys replace it instead of adding to
            // it.
            const auto type = [](QLineEdit* field, const QString& text) {
                field->selectAll();
                QTest::keyClicks(field, text);
            };
            type(part->field("thickness"), QStringLiteral("0,5"));
            QTest::mouseClick(part->button("Zastosuj materiał"), Qt::LeftButton);
            // In inches 0,5 must be stored as 0.5 × 25.4 = 12.7 mm, in millimetres as 0.5; both
            // differ from the 10 the shell set up.
            QCOMPARE(stockSetup(*shell.controller.session().project(), 10).thickness, 0.5 * perUnit);
            QAbstractItemModel* tools = library->table()->model();
            // Column 3 is the diameter. In inches 0,25 becomes 6.35 mm in the shared library's
            // first tool, which is the tool of row 0.
            QVERIFY(tools->setData(tools->index(0, 3), QStringLiteral("0,25"), Qt::EditRole));
            QCOMPARE(ToolLibrary::shared().tools().front().diameter, 0.25 * perUnit);
            // Expected as 2.5 in both passes, with no factor: this window keeps to millimetres
            // even while the program shows inches.
            type(machining->field("rOver"), QStringLiteral("2,5"));
            QCOMPARE(machining->controller().form.read().roughStepOver, 2.5);
            preview->thicknessField()->setText(QStringLiteral("8"));
            QTest::mouseClick(preview->recomputeButton(), Qt::LeftButton);
            // The recomputation is let through to its end before the setting is read. The 8 must
            // be stored as typed, not as 203.2, when inches are shown.
            shell.finish();
            QCOMPARE(shell.controller.session().settings().number("sim.thickness"), std::optional<double>(8));
        }
    }
};

QV_GUI_TEST(UnitWindowsTest)

}  // namespace qv::test

#include "UnitWindowsTest.moc"
