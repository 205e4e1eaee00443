// The main menu's keys in every window of the project: a table over the windows, the widgets that may
// have the focus there (text fields included) and the keys. Run offscreen and, under Xvfb, on X11, where a
// text field claims keys such as Ctrl+E (end of line) for itself before any shortcut.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <map>
#include <set>

#include "GuiTestRegistry.h"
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

namespace {

// The window active, once the activations of windows opened just before have been handled.
bool bringToFront(QWidget* window) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        QApplication::processEvents();
        QApplication::setActiveWindow(window);
        if (QTest::qWaitForWindowActive(window, 2000)) return true;
    }
    return false;
}

// A plate with a profile cut by the library's T1, an extrusion of it and a 3D model: every window of the
// project can open.
const std::string kPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

// Text that a widget edits or selects itself: it may claim keys before any shortcut.
bool takesText(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

bool editsText(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget);
}

QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

}  // namespace

class MenuKeysTableTest : public QObject {
    Q_OBJECT

private slots:
    // The table of windows × focus × keys: in every window of the project, with the focus where the window
    // put it and in each of its text fields, every key of the main menu fires its item once. Undo and redo
    // in a field that edits text are the field's own; the clipboard keys are every window's own.
    void everyMenuKeyFiresFromEveryWindow() {
        TempFolder folder;
        writeAll(folder / "Plyta.cb", kPlate);
        const std::string gcode = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F300\nG1 X10 Y0\n";
        writeAll(folder / "a.nc", gcode);
        writeAll(folder / "b.nc", gcode);
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane", (folder / "Plyta.cb").string()});
        std::int64_t model = 0;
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
        const auto finishRun = [&] {
            controller.cam().waitForWorkers();
            platform.mainThread.drain();
        };

        // Every window, opened as the user opens it.
        std::vector<std::pair<QString, QWidget*>> windows = {{QStringLiteral("main"), controller.window()}};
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
        controller.showStockPreview({*controller.session().generated()}, "Obrys");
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

        // The items with a key, and Ctrl+Y; each counts its firings instead of running its command.
        std::vector<QAction*> items;
        const std::function<void(const QMenu*)> collect = [&](const QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu()) collect(action->menu());
                else if (!action->shortcut().isEmpty()) items.push_back(action);
            }
        };
        for (QAction* top : controller.menuBar()->actions())
            if (top->menu()) collect(top->menu());
        items.push_back(controller.redoShortcut());
        std::map<const QAction*, int> fired;
        const std::set<QString> clipboard = {QStringLiteral("cut"), QStringLiteral("copy"), QStringLiteral("paste"),
                                             QStringLiteral("selectAll")};
        std::erase_if(items, [&](const QAction* action) { return clipboard.contains(action->objectName()); });
        QVERIFY(items.size() >= 20);
        for (QAction* action : items) {
            QObject::disconnect(action, &QAction::triggered, &controller, nullptr);
            QObject::connect(action, &QAction::triggered, [&fired, action] { ++fired[action]; });
        }
        const auto ownsUndo = [&](const QAction* action, const QWidget* focus) {
            const bool undoOrRedo = action == controller.redoShortcut() ||
                                    action->objectName() == QLatin1String("undo") ||
                                    action->objectName() == QLatin1String("redo");
            return undoOrRedo && editsText(focus);
        };

        QStringList failures;
        size_t checked = 0;
        for (const auto& [name, window] : windows) {
            if (!window || !window->isVisible()) {
                failures << name + QStringLiteral(": not open");
                continue;
            }
            QVERIFY2(bringToFront(window), qPrintable(name));
            std::vector<QWidget*> targets = {QApplication::focusWidget() ? QApplication::focusWidget() : window};
            for (QWidget* child : window->findChildren<QWidget*>())
                if (takesText(child) && child->isVisibleTo(window) && child->isEnabled() &&
                    child->focusPolicy() != Qt::NoFocus && child != targets.front())
                    targets.push_back(child);
            for (QWidget* target : targets) {
                for (QAction* action : items) {
                    if (ownsUndo(action, target)) continue;
                    QVERIFY2(bringToFront(window), qPrintable(name + QStringLiteral(" before ") +
                                                              action->shortcut().toString()));
                    target->setFocus();
                    const int before = fired[action];
                    const QKeyCombination keys = action->shortcut()[0];
                    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
                    ++checked;
                    if (fired[action] != before + 1)
                        failures << name + QStringLiteral(" · ") + describe(target) + QStringLiteral(" · ") +
                                        action->shortcut().toString() + QStringLiteral(" fired ") +
                                        QString::number(fired[action] - before);
                }
            }
        }
        for (const QString& failure : failures) qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(),
                 qPrintable(QString::number(failures.size()) + QStringLiteral(" keys did not fire")));
        QVERIFY(checked > 200);
        for (const auto& [name, window] : windows)
            if (window && window != controller.window()) window->close();
    }
};

QV_GUI_TEST(MenuKeysTableTest)

}  // namespace qv::test

#include "MenuKeysTableTest.moc"
