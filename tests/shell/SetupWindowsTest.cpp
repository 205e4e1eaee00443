// The machining setup commands from the main window's menus: the tool library window with a library file
// that did not read, rebuilt for a new display unit; text as contours selected on the canvas; a new
// operation selected in the tree.
#include <QAction>
#include <QTableView>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "canvas/DraftingCommands.h"
#include "canvas/gui/DrawingView.h"
#include "document/DisplayUnit.h"
#include "platform/Files.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv::test {

namespace {

// One closed 120 × 80 rectangle and an empty parts element: the project starts with no operation,
// so the one counted later is the one its command made.
const std::string kSetupSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

// Members are destroyed in reverse order, so the controller goes before the platform whose
// services it was given, and the folder goes last.
struct SetupShell {
    TempFolder folder;
    HeadlessPlatform platform;
    // Held by pointer because a direct member would be built before the constructor's body runs,
    // and so before the damaged library file is on disk.
    std::unique_ptr<AppController> controller;
    SetupShell() {
        // The library file is damaged before the shared library is first read.
        std::filesystem::create_directories(ToolLibrary::defaultURL().parent_path());
        writeAll(ToolLibrary::defaultURL(), "[{ nie json");
        controller = std::make_unique<AppController>(platform.services());
        writeAll(folder / "Plyta.cb", kSetupSample);
        controller->start({"quorvane", (folder / "Plyta.cb").string()});
    }
    // The workers are waited for here, while the controller and the platform still exist.
    ~SetupShell() { controller->cam().waitForWorkers(); }
    // A failed check returns from this helper only: the action is then not triggered, but the
    // calling test runs on to its own checks.
    void trigger(const char* menu, const char* title) {
        QAction* action = controller->action(QString::fromUtf8(menu), QString::fromUtf8(title));
        QVERIFY2(action && action->isEnabled(), title);
        action->trigger();
    }
    size_t alerts() const { return platform.alerts.shown.size(); }
};

}  // namespace

class SetupWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void toolLibraryWindowFromTheMenus() {
        SetupShell shell;
        // Counted after the start, so that alerts raised while the program opened are left out of
        // the comparisons below.
        const size_t before = shell.alerts();
        shell.trigger("Narzędzia", "Biblioteka narzędzi…");
        QPointer<ToolLibraryWindow> window = shell.controller->toolLibraryWindow();
        QVERIFY(window && window->isVisible());
        // The damaged text holds no readable list, so these ten rows cannot have come from the
        // file.
        QCOMPARE(window->table()->model()->rowCount(), 10);
        QCOMPARE(shell.alerts(), before + 1);  // the damaged file, told once
        window->close();
        shell.trigger("Obróbka skrawaniem", "Biblioteka narzędzi…");
        // Closing hides the window and keeps it: the second menu entry must show the same object
        // again, without another alert about the file.
        QCOMPARE(shell.controller->toolLibraryWindow(), window.data());
        QVERIFY(window->isVisible());
        QCOMPARE(shell.alerts(), before + 1);

        // Inches: a new window whose titles follow the unit.
        shell.controller->drafting()->setDisplayUnit(DisplayUnit::inch);
        // Pending events run first, and the window is then asked for anew, since the pointer taken
        // before the switch need not be the window now shown.
        QCoreApplication::processEvents();
        ToolLibraryWindow* rebuilt = shell.controller->toolLibraryWindow();
        QVERIFY(rebuilt && rebuilt->isVisible());
        QCOMPARE(rebuilt->table()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Ø [in]"));
        // The unit is shared by the whole program, so it goes back to millimetres for whatever
        // runs next in this process.
        shell.controller->drafting()->setDisplayUnit(DisplayUnit::mm);
    }

    void textAndOperationCommandsSelectWhatTheyMade() {
        SetupShell shell;
        // The answer is queued before the command is triggered, because the dialog takes it from
        // this list while the command runs.
        shell.platform.dialogs.answers.push_back(ModelDialogAnswer{{"text", "O"}, {"font", "DejaVu Sans"}});
        shell.trigger("Rysowanie", "Tekst jako kontury…");
        // The letter O has two contours, its outer and its inner edge.
        QCOMPARE(shell.controller->drawingView()->state().selected.size(), size_t(2));
        QCOMPARE(shell.controller->session().status(), std::string("Tekst: 2 kontury. Zaznaczone — Obróbka → V-carving…"));

        // This answer names no field, and the operation must still be made.
        shell.platform.dialogs.answers.push_back(ModelDialogAnswer{});
        shell.trigger("Obróbka skrawaniem", "Profil…");
        QVERIFY2(shell.controller->session().project()->operations().size() == 1,
                 shell.platform.alerts.shown.empty() ? shell.platform.dialogs.log.back().c_str()
                                                     : shell.platform.alerts.shown.back().informative.c_str());
        const TreeItem* selected = shell.controller->projectTree()->tree().selectedItem();
        QVERIFY(selected && selected->operation);
        QCOMPARE(selected->operation->kind(), std::string("profile"));
    }
};

QV_GUI_TEST(SetupWindowsTest)

}  // namespace qv::test

#include "SetupWindowsTest.moc"
