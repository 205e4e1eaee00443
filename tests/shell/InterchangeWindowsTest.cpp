// DXF and round-trip commands as a user meets them in the main window: the menu items, the import behind
// the progress line ending in the selected and framed drawing, the comparison window (size, font, title,
// report, one kept window), and the open panel with its check box.
#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QApplication>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>

#include <optional>
#include <QToolButton>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "GuiShots.h"
#include "app/InterchangeCommands.h"
#include "canvas/CanvasState.h"
#include "canvas/gui/DrawingView.h"
#include "interchange/gui/CompareWindow.h"
#include "platform/LanguageScope.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtDialogs.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

const std::string kRectangleLines =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nRama\n10\n0\n20\n0\n11\n40\n21\n0\n0\nLINE\n8\nRama\n10\n40\n20\n0\n11\n40\n21\n30\n"
    "0\nLINE\n8\nRama\n10\n40\n20\n30\n11\n0\n21\n30\n0\nLINE\n8\nRama\n10\n0\n20\n30\n11\n0\n21\n0\n"
    "0\nENDSEC\n0\nEOF\n";

struct InterchangeWindowsShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    InterchangeWindowsShell() {
        controller.start({"quorvane"});
        controller.window()->show();
    }
    DocumentSession& session() { return controller.session(); }
    QAction* menuItem(const char* menu, const char* title) {
        return controller.action(QString::fromUtf8(menu), QString::fromUtf8(title));
    }
    void finish() {
        controller.interchange().waitForWorker();
        platform.mainThread.drain();
    }
    // Both files chosen in turn and compared through the menu.
    void compare(const std::string& a, const std::string& b) {
        platform.panels.openAnswers.push_back(folder / a);
        platform.panels.openAnswers.push_back(folder / b);
        menuItem("Narzędzia", "Porównaj z plikiem z CamBam…")->trigger();
        finish();
    }
};

}  // namespace

class InterchangeWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void menuItemsAndTheirKeys() {
        InterchangeWindowsShell shell;
        struct Item {
            const char *menu, *title;
            QKeySequence key;
        };
        for (const Item& item : {Item{"Plik", "Importuj DXF…", QKeySequence(QStringLiteral("Ctrl+I"))},
                                 Item{"Plik", "Eksportuj DXF…", {}},
                                 Item{"Narzędzia", "Zestaw testu CamBam (Windows)…", {}},
                                 Item{"Narzędzia", "Porównaj z plikiem z CamBam…", {}}}) {
            QAction* action = shell.menuItem(item.menu, item.title);
            QVERIFY2(action, item.title);
            QVERIFY2(action->isEnabled(), item.title);
            QCOMPARE(action->shortcut(), item.key);
        }
    }

    // The import shows the progress line with its cancel, then the drawing selected on the canvas.
    void importShowsProgressThenSelectsTheDrawing() {
        InterchangeWindowsShell shell;
        writeAll(shell.folder / "rama.dxf", kRectangleLines);
        shell.platform.panels.openAnswers.push_back(shell.folder / "rama.dxf");
        shell.menuItem("Plik", "Importuj DXF…")->trigger();
        QVERIFY(shell.controller.loadProgress()->isVisible());
        QVERIFY(shell.controller.loadCancel()->isVisible());
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Import rysunku rama.dxf…"));
        shell.finish();
        QVERIFY(!shell.controller.loadProgress()->isVisible());
        const Project& project = *shell.session().project();
        QCOMPARE(project.shapes().size(), size_t{1});  // joined into one closed contour
        QVERIFY(project.shapes()[0].closed());
        QCOMPARE(shell.controller.drawingView()->state().selected.size(), size_t{1});
        QVERIFY(shell.controller.drawingView()->state().selected.contains(project.shapes()[0].id()));
        QCOMPARE(shell.platform.alerts.shown.back().message, std::string("Import DXF: rama.dxf"));
        QCOMPARE(shell.session().history().undoName(), std::string("Import DXF"));
    }

    void comparisonWindowShowsTheReportAndIsReplacedByTheNext() {
        InterchangeWindowsShell shell;
        const std::string gcode = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 Y0\nG1 X10 Y10\nM2\n";
        writeAll(shell.folder / "plyta.nc", gcode);
        writeAll(shell.folder / "PLYTA-CAMBAM.NC", gcode);
        shell.compare("plyta.nc", "PLYTA-CAMBAM.NC");
        QPointer<CompareWindow> first = shell.controller.compareWindow();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("Porównanie: plyta.nc ⇄ PLYTA-CAMBAM.NC"));
        QCOMPARE(first->size(), QSize(820, 520));
        QPlainTextEdit* report = first->report();
        QVERIFY(report->isReadOnly());
        // Monospaced as drawn (some monospaced families, such as Noto Sans Mono, are not flagged fixed-pitch).
        const QFontMetrics metrics(report->font());
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(report->font().pointSize(), 12);
        QVERIFY(report->toPlainText().startsWith(QStringLiteral("Bez uwag.\n\n")));
        QCOMPARE(report->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        shoot(first, "dxf53-compare.png");

        // A second comparison: the new window is the kept one.
        writeAll(shell.folder / "inne.nc", "G21 G90\nG0 X0 Y0 Z5\nG1 Z-3 F300\nG1 X50 Y0\nM2\n");
        shell.compare("plyta.nc", "inne.nc");
        QVERIFY(!first);
        QVERIFY(shell.controller.compareWindow());
        QVERIFY(shell.controller.compareWindow()->report()->toPlainText().startsWith(QStringLiteral("Uwagi: ")));
        QCOMPARE(shell.controller.compareWindow()->windowTitle(), QStringLiteral("Porównanie: plyta.nc ⇄ inne.nc"));
    }

    // In another language the report's names show as stored, also names that are table keys: the files in
    // the title, a layer in the list of layers that differ, an operation in its line.
    void comparisonKeepsTheNamesOfTheFiles() {
        const LanguageScope english("en");
        InterchangeWindowsShell shell;
        const auto project = [](const std::string& layers) {
            return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"P\"><layers>" + layers +
                   "</layers></CADFile>\n";
        };
        writeAll(shell.folder / "a.cb", project("<layer name=\"L\"/><layer name=\"Płyta klawiatury\"/>"));
        writeAll(shell.folder / "b.cb", project("<layer name=\"L\"/>"));
        shell.compare("a.cb", "b.cb");
        CompareWindow* window = shell.controller.compareWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Comparison: a.cb ⇄ b.cb"));
        const QString text = window->report()->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Layers differ: Płyta klawiatury")), qPrintable(text));
        shoot(window, "compare-names-en.png");
    }

    // What a drawing left out, in the window's alert in the user's language: the refusal of a drawing that
    // gives nothing (the open project and its title stay) and the report of one imported into the project,
    // each part of it translated, the remark only after texts, fills and solids.
    void dxfReportsAreShownInTheUsersLanguage() {
        const std::string nothing = "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nA\n10\n0\n20\n0\n40\n5\n210\n1\n220\n0\n230\n0\n"
                                    "0\nCIRCLE\n8\nA\n10\n9\n20\n0\n40\n-5\n0\nTEXT\n8\nA\n1\nX\n0\nENDSEC\n0\nEOF\n";
        const std::string damaged = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n"
                                    "11\n5\n21\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nA\n10\n0\n20\n0\n11\n9\n21\n0\n"
                                    "0\nLINE\n8\nA\n10\n0\n20\n0\n11\n9\n21\n0\n0\nARC\n8\nA\n10\n0\n20\n0\n40\n5\n40\n5\n50\n0\n"
                                    "51\n90\n0\nHATCH\n8\nA\n0\nVIEWPORT\n8\nA\n0\nINSERT\n8\nA\n2\nB\n10\n40\n20\n40\n0\nENDSEC\n0\nEOF\n";
        for (const char* code : {"pl", "en", "de"}) {
            std::optional<LanguageScope> language;
            if (std::string(code) != "pl") language.emplace(code);
            InterchangeWindowsShell shell;
            writeAll(shell.folder / "pusty.dxf", nothing);
            writeAll(shell.folder / "plyta.dxf", damaged);
            const std::string before = shell.session().project()->data();
            const QString title = shell.controller.window()->windowTitle();
            shell.session().open(shell.folder / "pusty.dxf");
            shell.finish();
            QCOMPARE(shell.session().project()->data(), before);
            QCOMPARE(shell.controller.window()->windowTitle(), title);
            shell.platform.panels.openAnswers.push_back(shell.folder / "plyta.dxf");
            shell.menuItem("Plik", "Importuj DXF…")->trigger();
            shell.finish();
            QCOMPARE(shell.platform.alerts.shown.size(), size_t{2});
            const std::string stem = std::string("dxf-report-") + code;
            const char* const names[] = {"-nothing.png", "-damaged.png"};
            for (size_t i = 0; i < 2; ++i) {
                const AlertRequest& request = shell.platform.alerts.shown[i];
                QString shown;
                // The alert as the window shows it, photographed and closed.
                QTimer::singleShot(0, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    shown = box->informativeText();
                    shoot(box, (stem + names[i]).c_str());
                    box->done(0);
                });
                QtAlerts().run(request);
                QVERIFY(!shown.isEmpty());
                if (std::string(code) == "pl") continue;
                for (const char* polish : {"Pominięto", "poza", "bez", "rozmiaru", "napisy", "zdublowane", "powtórzonym", "rekordu"})
                    QVERIFY2(!shown.contains(QString::fromUtf8(polish)), qPrintable(shown));
            }
        }
    }

    void openPanelShowsItsCheckBox() {
        OpenPanelRequest request;
        request.message = "Wybierz rysunek DXF (ASCII). Zostanie dodany do bieżącego projektu.";
        request.extensions = {"dxf"};
        request.checkBox = PanelCheckBox{"Połącz stykające się linie i łuki w kontury", true};
        std::unique_ptr<QFileDialog> panel(QtFilePanels::buildOpen(request, nullptr));
        panel->resize(760, 480);
        panel->show();
        auto* box = panel->findChild<QCheckBox*>(QStringLiteral("panelCheckBox"));
        QVERIFY(box && box->isVisible());
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("Połącz stykające się linie i łuki w kontury"));
        // Under the message, inside the panel, not cut off.
        auto* message = panel->findChild<QLabel*>(QStringLiteral("panelMessage"));
        QVERIFY(message);
        QVERIFY(box->geometry().top() >= message->geometry().bottom());
        QVERIFY(box->width() >= box->sizeHint().width());
        shoot(panel.get(), "dxf53-open-panel.png");
        request.checkBox.reset();
        std::unique_ptr<QFileDialog> plain(QtFilePanels::buildOpen(request, nullptr));
        QVERIFY(!plain->findChild<QCheckBox*>());
    }
};

QV_GUI_TEST(InterchangeWindowsTest)

}  // namespace qv::test

#include "InterchangeWindowsTest.moc"
