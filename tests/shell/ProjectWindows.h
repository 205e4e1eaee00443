// Every window of the project opened as the user opens it, over a plate with a profile cut by the library's
// T1, an extrusion of it and a 3D model: the widget tests that go through all windows start here.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "SheetPaint.h"
#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "app/InterchangeCommands.h"
#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "app/gui/ScriptWindow.h"
#include "cam/CreateOperation.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "canvas/ModelFixtures.h"
#include "document/Xml.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

// The window active, once the activations of windows opened just before have been handled. The window
// system is asked for the focus too: an X server without a window manager gives a new window none.
inline bool bringToFront(QWidget* window) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        QApplication::processEvents();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        if (QTest::qWaitForWindowActive(window, 2000)) return true;
    }
    return false;
}

struct ProjectWindows {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    std::int64_t model = 0;
    // The main window first, then the others as they were opened; a window that did not open, or went
    // since, is null.
    std::vector<std::pair<QString, QPointer<QWidget>>> windows;

    ProjectWindows() {
        writeAll(folder / "Plyta.cb",
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" "
                 "units=\"Millimeters\"><layers><layer name=\"L\" color=\"1,2,3\"><objects>"
                 "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p>"
                 "<p>0,40,0</p></pts></pline></objects></layer></layers><parts/></CADFile>\n");
        const std::string gcode = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 Y0\nM2\n";
        writeAll(folder / "a.nc", gcode);
        writeAll(folder / "b.nc", gcode);
        controller.start({"quorvane", (folder / "Plyta.cb").string()});
        QVERIFY(controller.session().mutate("Części", [&](Project& p) {
            CAMSettings settings;
            settings.tool = 1;
            const Operation made = createOperation(p, "profile", {"1"}, settings, false, ToolLibrary::shared().snapshot());
            put(made.node(), "Name", "Obrys");
            addExtrude(p, "Obrys", "outline", 3, {"1"});
            auto [bytes, params] =
                storedGridModel(40, 40, "0.5", [](int c, int r) { return -0.05f * static_cast<float>(c + r); }, 80);
            model = addModel3D(p, ReliefCache::shared(), "grid", "Fala", bytes, params);
        }));
    }

    void finishRun() {
        QVERIFY(letSheetPaint(controller.camSheet()));
        controller.cam().waitForWorkers();
        platform.mainThread.drain();
    }

    // Opens every window; the list names them.
    void openAll() {
        windows = {{QStringLiteral("main"), controller.window()}};
        controller.showToolLibrary();
        windows.emplace_back(QStringLiteral("tool library"), controller.toolLibraryWindow());
        controller.openScriptWindow();
        windows.emplace_back(QStringLiteral("script"), controller.scriptWindow());
        controller.openPartWindow();
        windows.emplace_back(QStringLiteral("part"), controller.partWindow());
        controller.openMachining3D(model);
        windows.emplace_back(QStringLiteral("3D machining"), controller.machining3D());
        controller.selectOperation(controller.session().project()->operations().front().node());
        controller.cam().exportCAM();
        finishRun();
        windows.emplace_back(QStringLiteral("G-code preview"), controller.ncPreview());
        QVERIFY(controller.session().generated());
        controller.showStockPreview({*controller.session().generated()}, Loc::Named{"Obrys", {"Obrys"}});
        windows.emplace_back(QStringLiteral("simulation"), controller.stockPreview());
        platform.panels.openAnswers = {folder / "a.nc", folder / "b.nc"};
        controller.action(QStringLiteral("Narzędzia"), QStringLiteral("Porównaj z plikiem z CamBam…"))->trigger();
        controller.interchange().waitForWorker();
        platform.mainThread.drain();
        windows.emplace_back(QStringLiteral("comparison"), controller.compareWindow());
        controller.action(QStringLiteral("Pomoc"), QStringLiteral("Instrukcja obsługi"))->trigger();
        QWidget* manual = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("manualWindow") && top->isVisible()) manual = top;
        windows.emplace_back(QStringLiteral("manual"), manual);
    }
};

}  // namespace qv::test
