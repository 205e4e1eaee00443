// CAM runs as a user meets them in the main window: the sheet shown at once and closed by "Anuluj" or by an
// edit while the worker is held, the NC preview and its save, Ctrl+G, the overlap question with its two
// panels, the machine profile dialog and the menu items of the parameter source.
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cassert>
#include <cmath>

#include "GuiTestRegistry.h"
#include "SheetPaint.h"
#include "TestSupport.h"
#include "GuiShots.h"
#include "app/MachineProfileModel.h"
#include "cam/CreateOperation.h"
#include "document/Xml.h"
#include "nc/MachineProfile.h"
#include "app/gui/MachineProfileDialog.h"
#include "canvas/CanvasState.h"
#include "canvas/gui/DrawingView.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<circle id=\"12\" c=\"20,20,0\" d=\"16\"><mat m=\"Identity\"/></circle>"
    "<circle id=\"15\" c=\"30,20,0\" d=\"16\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts/></CADFile>\n";

struct CAMWindowsShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    Gate gate;
    bool gated = false;

    CAMWindowsShell() {
        writeAll(folder / "Plyta.cb", kPlate);
        controller.start({"quorvane", (folder / "Plyta.cb").string()});
        // A profile round the plate and a pocket over both circles, every parameter stored.
        [[maybe_unused]] const bool made = session().mutate("Operacje", [](Project& p) {
            CAMSettings settings;
            settings.depth = -2;
            put(createOperation(p, "profile", {"1"}, settings, false, ToolSnapshot()).node(), "Name", "Obrys");
            put(createOperation(p, "pocket", {"12", "15"}, settings, false, ToolSnapshot()).node(), "Name", "Kieszeń");
        });
        assert(made);
        CAMGenerators standard = CAMGenerators::standard();
        controller.cam().generators.operation = [this, standard](const Project& p, const Operation& o,
                                                                 const CAMRunContext& c, const CAMStyleEnvironment& e,
                                                                 CAMDefaultPolicy d, CAMOverlapPolicy r) {
            if (gated) gate.wait();
            return standard.operation(p, o, c, e, d, r);
        };
    }
    ~CAMWindowsShell() {
        gate.release();
        controller.cam().waitForWorkers();
    }
    DocumentSession& session() { return controller.session(); }
    void selectOperation(const std::string& name) {
        for (const Operation& operation : session().project()->operations())
            if (operation.name() == name) controller.selectOperation(operation.node());
    }
    QAction* menuItem(const char* menu, const char* title) {
        return controller.action(QString::fromUtf8(menu), QString::fromUtf8(title));
    }
    // Lets the sheet paint (the run starts then), the worker end, and runs its completion on this thread.
    void finish() {
        gate.release();
        QVERIFY(letSheetPaint(controller.camSheet()));
        controller.cam().waitForWorkers();
        platform.mainThread.drain();
    }
};

}  // namespace

class CAMWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Ctrl+E: the sheet at once; "Anuluj" closes it at once, a new run waits for the worker, nothing shows.
    void cancelClosesTheSheetAtOnce() {
        CAMWindowsShell shell;
        QAction* exportItem = shell.menuItem("Obróbka skrawaniem", "Podgląd i eksport Mach3…");
        QVERIFY(exportItem);
        QCOMPARE(exportItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        shell.selectOperation("Obrys");
        shell.gated = true;
        exportItem->trigger();
        CAMSheet* sheet = shell.controller.camSheet();
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Obliczanie ścieżek"));
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("camSheetText"))->text(),
                 QStringLiteral("Obliczanie: 1 operacja. Możesz anulować."));
        QCOMPARE(sheet->findChild<QProgressBar*>()->maximum(), 0);
        shoot(sheet, "cam48-sheet.png");
        QVERIFY(letSheetPaint(sheet));  // the run starts on the worker once its sheet has painted
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("camCancel")), Qt::LeftButton);
        QVERIFY(!sheet->isVisible());
        QVERIFY(!shell.controller.camSheet());
        exportItem->trigger();
        QVERIFY(!shell.controller.camSheet());
        shell.finish();
        QVERIFY(!shell.controller.ncPreview());
        QVERIFY(shell.platform.alerts.shown.empty());
        QVERIFY(!shell.session().camCancellation());
    }

    // "Anuluj" pressed on the sheet just as the run finishes, driven by events: the sheet has painted, the
    // run has ended on the worker and its result waits on the window's queue when the button goes down. The
    // result waits for the press; the click cancels, and no preview or program comes of it. Pressed and let
    // go off the button (no cancel), the result that waited goes on and the preview opens.
    void cancelPressedAsTheRunFinishesWins() {
        for (const bool cancelled : {true, false}) {
            CAMWindowsShell shell;
            shell.platform.alerts.defaultAnswer = 0;
            shell.selectOperation("Obrys");
            shell.controller.cam().exportCAM();
            CAMSheet* sheet = shell.controller.camSheet();
            QVERIFY(sheet);
            QVERIFY(letSheetPaint(sheet));
            shell.controller.cam().waitForWorkers();
            auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("camCancel"));
            QTest::mousePress(cancel, Qt::LeftButton);
            shell.platform.mainThread.drain();  // the result arrives while the button is down
            QVERIFY(shell.controller.camSheet());
            QVERIFY(!shell.controller.ncPreview());
            QVERIFY(!shell.session().generated());
            if (cancelled) {
                shoot(sheet, "cam-cancel-pressed.png");
                QTest::mouseRelease(cancel, Qt::LeftButton);
            } else {
                QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-10, -10));
            }
            QCoreApplication::sendPostedEvents();
            QVERIFY(!shell.controller.camSheet());
            QCOMPARE(shell.controller.ncPreview() != nullptr, !cancelled);
            QCOMPARE(static_cast<bool>(shell.session().generated()), !cancelled);
            QVERIFY(!shell.session().camCancellation());
        }
    }

    // The keys go where they went before the sheet: once a run's sheet closes ("Anuluj", or an edit that
    // ends the run), the canvas that had the focus has it again in the active main window, with or without a
    // window manager to hand it back.
    void theFocusComesBackWhenTheSheetCloses() {
        for (const bool cancelled : {true, false}) {
            CAMWindowsShell shell;
            shell.controller.window()->show();
            shell.controller.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
            shell.selectOperation("Obrys");
            DrawingView* canvas = shell.controller.drawingView();
            canvas->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), canvas);
            shell.gated = true;
            shell.controller.cam().exportCAM();
            QPointer<CAMSheet> sheet = shell.controller.camSheet();
            QVERIFY(sheet && sheet->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(sheet));
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(sheet.data()));
            if (cancelled)
                QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("camCancel")), Qt::LeftButton);
            else
                QVERIFY(shell.session().mutate("E", [](Project& p) { p.addCircle(V(80, 80), 4); }));
            QVERIFY(!shell.controller.camSheet());
            QTRY_COMPARE(QApplication::activeWindow(), shell.controller.window());
            QCOMPARE(QApplication::focusWidget(), canvas);
            shell.finish();
        }
    }

    // An edit while the worker is held closes the sheet at once, and the result never shows.
    void editClosesTheSheet() {
        CAMWindowsShell shell;
        shell.selectOperation("Obrys");
        shell.gated = true;
        shell.controller.cam().exportCAM();
        QPointer<CAMSheet> sheet = shell.controller.camSheet();
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(shell.session().mutate("E", [](Project& p) { p.addCircle(V(80, 80), 4); }));
        QVERIFY(!sheet || !sheet->isVisible());
        shell.finish();
        QVERIFY(!shell.controller.ncPreview());
        QVERIFY(shell.platform.alerts.shown.empty());
    }

    // The finished run opens the preview: its title, one row per line, and the save with the file's name.
    void previewShowsTheProgramAndSaves() {
        CAMWindowsShell shell;
        shell.selectOperation("Obrys");
        shell.controller.cam().exportCAM();
        shell.finish();
        // The library's T3 is 3.175 mm: the export asks, and "Kontynuuj eksport" goes on.
        QCOMPARE(shell.platform.alerts.shown.size(), size_t(1));
        QCOMPARE(shell.platform.alerts.shown[0].message, std::string("Operacje różnią się od biblioteki narzędzi"));
        NCPreviewWindow* preview = shell.controller.ncPreview();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("Mach3 · Obrys"));
        // The rows are the program converted for the machine: the bytes the save writes.
        const std::string text = shell.controller.cam().shownNC()->text();
        QCOMPARE(preview->table()->model()->rowCount(), static_cast<int>(std::count(text.begin(), text.end(), '\n') + 1));
        QCOMPARE(preview->table()->model()->index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(preview->table()->model()->index(0, 1).data().toString().toStdString(), text.substr(0, text.find('\n')));
        QVERIFY(!shell.controller.drawingView()->state().toolpath.empty());
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        shoot(preview, "cam48-preview.png");
        shell.platform.panels.saveAnswers = {shell.folder / "plyta.nc"};
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("ncSave")), Qt::LeftButton);
        QCOMPARE(shell.platform.panels.saveShown.at(0).proposedName, std::string("Plyta.nc"));
        QVERIFY(std::filesystem::exists(shell.folder / "plyta.nc"));
        QCOMPARE(test::readAll(shell.folder / "plyta.nc"), text);
        QCOMPARE(shell.controller.status()->text(), QStringLiteral("Zapisano G-kod (Mach3): plyta.nc"));
        // An edit closes the preview and empties the program.
        QPointer<NCPreviewWindow> kept = preview;
        QVERIFY(shell.session().mutate("E", [](Project& p) { p.addCircle(V(80, 80), 4); }));
        QVERIFY(!shell.controller.ncPreview());
        QVERIFY(!shell.session().generated());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!kept);

        // Another machine: the title names its controller, the warning its unit, the rows its dialect.
        MachineProfile grbl;
        grbl.controller = Controller::grbl;
        grbl.inches = true;
        QVERIFY(MachineProfile::store(shell.session().settings(), grbl));
        shell.platform.alerts.defaultAnswer = 0;
        shell.controller.cam().exportCAM();
        shell.finish();
        preview = shell.controller.ncPreview();
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("GRBL 1.1 · Obrys"));
        QVERIFY(preview->findChild<QLabel*>(QStringLiteral("ncWarning"))->text().contains(QStringLiteral(" · cale · ")));
        const std::string inches = shell.controller.cam().shownNC()->text();
        QVERIFY(inches.find("G20") != std::string::npos);
        QVERIFY(inches.find("G91.1") == std::string::npos);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        shoot(preview, "files68-preview-grbl-inches.png");
        shell.platform.panels.saveAnswers = {shell.folder / "cale.nc"};
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("ncSave")), Qt::LeftButton);
        QCOMPARE(test::readAll(shell.folder / "cale.nc"), inches);
    }

    // In Czech and Chinese the preview's number column is headed as a program's line ("Řádek", "行"), not as
    // the drawn shape Line ("Čára", "直线"); a fresh machine profile is named in the language. PNGs of both.
    void previewAndProfileSpeakTheUsersLanguage() {
        const struct {
            const char* code;
            QString lineColumn, lineShape, machine;
        } cases[] = {{"cs", QStringLiteral("Řádek"), QStringLiteral("Čára"), QStringLiteral("Moje frézka")},
                     {"zh", QStringLiteral("行"), QStringLiteral("直线"), QStringLiteral("我的铣床")}};
        for (const auto& c : cases) {
            LanguageScope language(c.code);
            // The drawn shape keeps its own word.
            QCOMPARE(QString::fromStdString(Loc::t("Linia")), c.lineShape);
            CAMWindowsShell shell;
            shell.platform.alerts.defaultAnswer = 0;
            shell.selectOperation("Obrys");
            shell.controller.cam().exportCAM();
            shell.finish();
            NCPreviewWindow* preview = shell.controller.ncPreview();
            QVERIFY(preview);
            QCOMPARE(preview->table()->model()->headerData(0, Qt::Horizontal).toString(), c.lineColumn);
            preview->show();
            QVERIFY(QTest::qWaitForWindowExposed(preview));
            shoot(preview, (std::string("lang-preview-") + c.code + ".png").c_str());

            // No profile stored yet (an earlier test of the class stores one in the shared settings).
            shell.session().settings().remove(MachineProfile::key);
            const MachineProfile fresh = MachineProfile::load(shell.session().settings());
            QCOMPARE(QString::fromStdString(fresh.name), c.machine);
            MachineProfileModel model{fresh};
            MachineProfileDialog dialog(model, nullptr);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("field_name"))->text(), c.machine);
            shoot(&dialog, (std::string("lang-profile-") + c.code + ".png").c_str());
        }
    }

    // Ctrl+G draws every move and names them in the status line; the pocket's overlap is asked once.
    void toolpathsDrawEveryMove() {
        CAMWindowsShell shell;
        QAction* item = shell.menuItem("Obróbka skrawaniem", "Generuj ścieżki (wszystkie włączone)");
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
        int asked = 0;
        std::string pairs;
        shell.controller.cam().view.askOverlap = [&](const OverlapQuestion& question) {
            ++asked;
            pairs = question.alert.informative.substr(question.alert.informative.rfind("Pary ID"));
            return 1;
        };
        item->trigger();
        shell.finish();
        QCOMPARE(asked, 1);
        QCOMPARE(pairs, std::string("Pary ID: 12/15"));
        const size_t moves = shell.controller.drawingView()->state().toolpath.size();
        QVERIFY(moves > 0);
        QCOMPARE(shell.controller.status()->text().toStdString(),
                 "Ścieżki: Cały projekt · 2 operacje · " + std::to_string(moves) +
                     " ruchów · zielone = skrawanie, żółte przerywane = szybkie G0");
        QVERIFY(shell.controller.drawingView()->state().showToolpath());
        QVERIFY(shell.platform.alerts.shown.empty());
    }

    // The question with both panels; a click answers with that button's index.
    void overlapQuestionShowsBothPanels() {
        const auto circle = [](double cx) {
            std::vector<V> ring;
            for (int i = 0; i < 72; ++i) ring.emplace_back(cx + 8 * std::cos(i * M_PI / 36), 8 * std::sin(i * M_PI / 36));
            return ring;
        };
        const Geometry::Rings circles = {circle(0), circle(10)};
        OverlapQuestion question;
        question.alert = {AlertStyle::warning, "Nakładające się kontury: Kieszeń", CAMTexts::overlapText({{"12", "15"}}),
                          {"Anuluj", "Użyj XOR", "Użyj sumy z wyspami"}};
        question.xorRegion = Geometry::resolveRegion(circles, CAMOverlapPolicy::evenOdd);
        question.unionRegion = Geometry::resolveRegion(circles, CAMOverlapPolicy::unionNested);
        OverlapDialog dialog(question, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        shoot(&dialog, "cam48-overlap.png");
        // The XOR panel leaves the lens between the circles empty; the union panel fills it.
        QWidget* panels = dialog.findChild<QWidget*>(QStringLiteral("regionComparison"));
        const QImage image = panels->grab().toImage();
        const QColor background = image.pixelColor(2, 2);
        const auto lens = [&](int panel) { return image.pixelColor(panel * 300 + 20 + 130, 120); };
        QCOMPARE(lens(0), background);
        QVERIFY(lens(1) != background);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("overlapButton1")), Qt::LeftButton);
        QCOMPARE(dialog.answer(), 1);
    }

    // The profile dialog: the header follows the controller, "abc" is refused in the dialog, "Zapisz" saves.
    void profileDialogFollowsAndRefuses() {
        MachineProfileModel model{MachineProfile{}};
        MachineProfileDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* controller = dialog.findChild<QComboBox*>(QStringLiteral("field_controller"));
        controller->setCurrentIndex(3);
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("field_header"))->toPlainText().toStdString(),
                 std::string(Controller(Controller::grbl).header()));
        auto* feed = dialog.findChild<QLineEdit*>(QStringLiteral("field_maxFeed"));
        feed->selectAll();
        QTest::keyClicks(feed, QStringLiteral("abc"));
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("dialogApply"));
        QCOMPARE(save->text(), QStringLiteral("Zapisz"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("dialogProblem"))->text(),
                 QStringLiteral("Nieprawidłowa liczba: abc"));
        shoot(&dialog, "cam48-profile.png");
        feed->selectAll();
        QTest::keyClicks(feed, QStringLiteral("3000"));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(model.apply().maxFeed, 3000.0);
        QCOMPARE(model.apply().header, std::optional<std::string>());
    }

    // Each controller's default header and the footer show whole: no line wraps, none is cut at the right
    // and no line needs scrolling to.
    void profileTemplatesShowWhole() {
        MachineProfileModel model{MachineProfile{}};
        MachineProfileDialog dialog(model, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* controller = dialog.findChild<QComboBox*>(QStringLiteral("field_controller"));
        for (int index = 0; index < controller->count(); ++index) {
            controller->setCurrentIndex(index);
            QApplication::processEvents();
            for (const char* name : {"field_header", "field_footer"}) {
                auto* box = dialog.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
                const QString where = controller->currentText() + QLatin1Char(' ') + QLatin1String(name);
                for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
                    QVERIFY2(block.layout()->lineCount() == 1, qPrintable(where + ": " + block.text()));
                QVERIFY2(box->horizontalScrollBar()->maximum() == 0, qPrintable(where));
                QVERIFY2(box->verticalScrollBar()->maximum() == 0, qPrintable(where));
            }
            if (index == 0) shoot(&dialog, "profile-mach3.png");
        }
    }

    // The parameter source items and the tree menu's CAM entries run.
    void menuItemsRun() {
        CAMWindowsShell shell;
        for (const char* title : {"Importuj folder stylów…", "Źródło parametrów CAM: zapisane wartości .cb",
                                  "Źródło parametrów CAM: zaimportowane style", "Wyłącz operacje bez geometrii",
                                  "Eksport wszystkich włączonych operacji…"})
            QVERIFY2(shell.menuItem("Obróbka skrawaniem", title) && shell.menuItem("Obróbka skrawaniem", title)->isEnabled(),
                     title);
        QVERIFY(shell.menuItem("Narzędzia", "Maszyna i postprocesor…")->isEnabled());
        shell.menuItem("Obróbka skrawaniem", "Źródło parametrów CAM: zaimportowane style")->trigger();
        QVERIFY(shell.controller.status()->text().endsWith(QStringLiteral("CAM: zaimportowane style")));
        shell.selectOperation("Obrys");
        std::function<void()> toolpaths = shell.controller.projectTree()->commandFor("toolpathsForTreeSelection");
        QVERIFY(toolpaths && shell.controller.projectTree()->commandFor("gcodeForTreeSelection"));
    }
};

QV_GUI_TEST(CAMWindowsTest)

}  // namespace qv::test

#include "CAMWindowsTest.moc"
