// The stock preview as a user meets it in the main window on the offscreen platform: Ctrl+3 runs the
// lone part into the preview window, its fields and figures, refused field texts and a refused thickness
// that keep the mesh, the warning of a part's stock above the clearance, the tree menu's simulation and the
// G2/G3 switch on the status line.
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cassert>
#include <chrono>

#include "SheetPaint.h"
#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "GuiShots.h"
#include "app/StockCommands.h"
#include "app/gui/SimulationPartDialog.h"
#include "cam/CreateOperation.h"
#include "document/Xml.h"
#include "nc/gui/MeshView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/LanguageScope.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>40,0,0</p><p>40,30,0</p><p>0,30,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

// The plate with a profile 4 mm deep round the rectangle, in a part named "Płyta".
struct StockShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};

    StockShell() {
        writeAll(folder / "Plyta.cb", kPlate);
        controller.start({"quorvane", (folder / "Plyta.cb").string()});
        [[maybe_unused]] const bool made = session().mutate("Operacje", [](Project& p) {
            CAMSettings settings;
            settings.depth = -4;
            const Operation profile = createOperation(p, "profile", {"1"}, settings, false, ToolSnapshot());
            put(profile.node(), "Name", "Obrys");
            setAttr(profile.part(), "Name", "Płyta");
        });
        assert(made);
    }
    ~StockShell() { controller.cam().waitForWorkers(); }
    DocumentSession& session() { return controller.session(); }
    // Runs the CAM worker's completion, then the preview's simulation result.
    void finishRun() {
        QVERIFY(letSheetPaint(controller.camSheet()));
        controller.cam().waitForWorkers();
        platform.mainThread.drain();
        finishPreview();
    }
    void finishPreview() {
        QVERIFY(platform.mainThread.waitForQueued(1, workDeadline));
        platform.mainThread.drain();
    }
};

}  // namespace

class StockPreviewCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void ctrl3OpensThePreviewOfTheLonePart() {
        StockShell shell;
        QAction* item = shell.controller.action(QStringLiteral("Obróbka skrawaniem"),
                                                QStringLiteral("Podgląd 3D materiału (symulacja frezowania)…"));
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+3")));
        item->trigger();
        QCOMPARE(shell.session().camPurpose(), CAMPurpose::export_);
        shell.finishRun();
        StockPreviewController* preview = shell.controller.stockPreview();
        QVERIFY(preview && preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("Podgląd 3D materiału · Część „Płyta” · 1 op."));
        QCOMPARE(preview->size(), QSize(1100, 780));
        // No settings: the deepest cut, 5 and 90.
        QCOMPARE(preview->thicknessField()->text(), QStringLiteral("4"));
        QCOMPARE(preview->marginField()->text(), QStringLiteral("5"));
        QCOMPARE(preview->angleField()->text(), QStringLiteral("90"));
        QCOMPARE(preview->thicknessField()->objectName(), QStringLiteral("stockThickness"));
        QVERIFY(!preview->meshView());  // no OpenGL offscreen: the window opens without the view
        QVERIFY(!preview->spinner()->isVisible());
        QVERIFY(preview->mesh() && !preview->mesh()->empty());
        const QString info = preview->info()->text();
        QVERIFY2(info.startsWith(QStringLiteral("Część „Płyta” · 1 op.  •  Materiał ")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral(" × 4 mm  •  siatka ")), qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral(" ruchów skrawania  •  przecięte na wylot: 452 mm²\nGóra materiału = Z 0.")), qPrintable(info));
        QApplication::processEvents();  // the figures' lines take their height
        shoot(preview, "stock49-preview-window.png");

        // Refused texts show at once and keep the mesh; a thickness the simulation refuses, after Return.
        const std::shared_ptr<const MeshBuffer> mesh = preview->mesh();
        preview->thicknessField()->setText(QStringLiteral("abc"));
        QTest::mouseClick(preview->recomputeButton(), Qt::LeftButton);
        QCOMPARE(preview->info()->text(), QStringLiteral("⚠︎ Nieprawidłowa liczba: abc"));
        preview->thicknessField()->setText(QStringLiteral("0"));
        preview->thicknessField()->setFocus();
        QTest::keyClick(preview->thicknessField(), Qt::Key_Return);
        QCOMPARE(preview->info()->text(), QStringLiteral("Symulacja zbierania materiału…"));
        QVERIFY(preview->spinner()->isVisibleTo(preview));
        QCOMPARE(preview->model().generation(), 2u);
        shell.finishPreview();
        QCOMPARE(preview->info()->text(), QStringLiteral("⚠︎ Grubość materiału musi wynosić od 0 do 1000 mm."));
        QVERIFY(!preview->spinner()->isVisibleTo(preview));
        QCOMPARE(preview->mesh(), mesh);
        QCOMPARE(shell.session().settings().number("sim.thickness"), std::optional<double>(0));
    }

    // The part's stock rises to Z 10 over the profile's clearance of Z 5: the figures say so, by name.
    void aStockAboveTheClearanceStandsWithTheFigures() {
        StockShell shell;
        QVERIFY(shell.session().mutate("Materiał", [](Project& p) {
            xmlNode* stock = ensure(p.operations()[0].part(), "Stock");
            put(stock, "PMin", "-5,-5,-10");
            put(stock, "PMax", "45,35,10");
        }));
        shell.controller.action(QStringLiteral("Obróbka skrawaniem"),
                                QStringLiteral("Podgląd 3D materiału (symulacja frezowania)…"))
            ->trigger();
        shell.finishRun();
        StockPreviewController* preview = shell.controller.stockPreview();
        QVERIFY(preview && preview->isVisible());
        QApplication::processEvents();
        shoot(preview, "stock-above-clearance-window.png");
        const QString info = preview->info()->text();
        QVERIFY2(info.contains(QStringLiteral("\n⚠︎ Operacja Obrys: Bezpieczne Z 5 leży poniżej wierzchu materiału "
                                              "części (Z 10) — szybkie ruchy G0 przejdą przez materiał.\nGóra "
                                              "materiału = Z 0.")),
                 qPrintable(info));
    }

    // Names from the file show as stored in another language, also names that are table keys: the part's
    // in the title and figures of its run, and an operation's own run; the program's words are translated.
    void namesShowAsStoredInEveryLanguage() {
        const LanguageScope english("en");
        StockShell shell;
        QVERIFY(shell.session().mutate("Nazwy", [](Project& p) {
            put(p.operations()[0].node(), "Name", "Kieszeń");
            setAttr(p.operations()[0].part(), "Name", "Płyta klawiatury");
        }));
        shell.controller.simulateStock();
        shell.finishRun();
        StockPreviewController* preview = shell.controller.stockPreview();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("3D stock preview · Part “Płyta klawiatury” · 1 op."));
        QString info = preview->info()->text();
        QVERIFY2(info.startsWith(QStringLiteral("Part “Płyta klawiatury” · 1 op.  •  Stock ")), qPrintable(info));
        for (const Operation& operation : shell.session().project()->operations())
            shell.controller.selectOperation(operation.node());
        shell.controller.simulateTreeSelection();
        shell.finishRun();
        preview = shell.controller.stockPreview();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("3D stock preview · Kieszeń"));
        info = preview->info()->text();
        QVERIFY2(info.startsWith(QStringLiteral("Kieszeń  •  Stock ")), qPrintable(info));
        QApplication::processEvents();
        QVERIFY(preview->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/stock-preview-names-en.png")));
    }

    // The tree menu's entry runs the selected operation into a new preview; the purpose returns to export.
    void treeMenuSimulatesTheSelection() {
        StockShell shell;
        for (const Operation& operation : shell.session().project()->operations())
            shell.controller.selectOperation(operation.node());
        const TreeItem* item = shell.controller.projectTree()->tree().selectedItem();
        QVERIFY(item && item->operation);
        QMenu* menu = shell.controller.projectTree()->contextMenu(*item);
        QVERIFY(menu);
        QAction* simulate = menu->findChild<QAction*>(QStringLiteral("simulateTreeSelection"));
        QVERIFY(simulate && simulate->isEnabled());
        QCOMPARE(simulate->text(), QStringLiteral("Symulacja 3D materiału tej operacji"));
        simulate->trigger();
        QCOMPARE(shell.session().camPurpose(), CAMPurpose::export_);
        shell.finishRun();
        QVERIFY(shell.controller.stockPreview());
        QCOMPARE(shell.controller.stockPreview()->windowTitle(), QStringLiteral("Podgląd 3D materiału · Obrys"));
        // With no run possible (the operation switched off and nothing else enabled) the purpose stays export.
        shell.controller.toggleOperation();
        shell.controller.simulateStock();
        QCOMPARE(shell.session().camPurpose(), CAMPurpose::export_);
        QCOMPARE(shell.platform.alerts.shown.back().informative, std::string("Brak włączonych operacji."));
    }

    // The part question: the explanation, the parts and the whole project in one pop-up, "Symuluj".
    void partQuestionLooksLikeAnAlert() {
        SimulationPartModel model({}, 2);
        model.part.options.insert(model.part.options.begin(), {"Płyta · 2 operacje", "bez nazwy · 1 operacja"});
        SimulationPartDialog dialog(model, nullptr);
        dialog.show();
        auto* parts = dialog.findChild<QComboBox*>(QStringLiteral("field_part"));
        QVERIFY(parts);
        QCOMPARE(parts->count(), 3);
        QCOMPARE(parts->itemText(2), QStringLiteral("Cały projekt (wszystkie części razem + 2 V-carving)"));
        QCOMPARE(parts->size(), QSize(360, 28));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"))->text(), QStringLiteral("Symuluj"));
        parts->setCurrentIndex(1);
        QCOMPARE(model.part.index, 1);
        QApplication::processEvents();
        shoot(&dialog, "stock49-part-question.png");
    }

    void arcFittingSwitchSaysWhatItDid() {
        StockShell shell;
        QAction* item = shell.controller.action(QStringLiteral("Obróbka skrawaniem"),
                                                QStringLiteral("Łuki G2/G3 w G-kodzie: włącz / wyłącz"));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("G-kod: tylko odcinki G1"));
        item->trigger();
        QCOMPARE(shell.controller.status()->text(),
                 QStringLiteral("G-kod: łuki G2/G3 włączone (dopasowanie 0,0025 mm)"));
        QCOMPARE(shell.session().settings().boolean("nc.arcs"), std::optional<bool>(true));
    }
};

QV_GUI_TEST(StockPreviewCommandsTest)

}  // namespace qv::test

#include "StockPreviewCommandsTest.moc"
