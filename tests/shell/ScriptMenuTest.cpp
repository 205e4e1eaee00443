// The project script command of the main window on the offscreen platform: Narzędzia → "Skrypt projektu
// (JavaScript)…" with Ctrl+J opens the one script window over the project, and an applied run is one undo
// step that the 3D machining window follows.
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/Machining3DTestSupport.h"
#include "app/gui/Machining3DWindow.h"
#include "app/gui/ScriptWindow.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {

class ScriptMenuTest : public QObject {
    Q_OBJECT

private slots:
    void theMenuOpensOneWindowAndRunsApplyAsOneStep() {
        TempFolder folder;
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane"});
        QAction* item = controller.action(QStringLiteral("Narzędzia"), QStringLiteral("Skrypt projektu (JavaScript)…"));
        QVERIFY(item && item->isEnabled());
        QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+J")));
        item->trigger();
        ScriptWindow* window = controller.scriptWindow();
        QVERIFY(window && window->isVisible());
        QVERIFY(window->editor()->toPlainText().startsWith(QStringLiteral("// Skrypt projektu Quorvane")));
        // The test program cannot be the script's child process: the run goes on the worker itself.
        window->controller().runSetup().program.reset();

        // The 3D machining window, open on a model, lists the surface a run adds.
        auto [bytes, params] = gridModel(10, 10, [](int, int) { return -1.0f; });
        QVERIFY(controller.session().mutate("Import STL", [&, &bytes = bytes, &params = params](Project& p) {
            addModel3D(p, ReliefCache::shared(), "grid", "Siatka", bytes, params);
        }));
        controller.openMachining3D();
        QVERIFY(controller.machining3D() && controller.machining3D()->isVisible());
        window->editor()->setPlainText(QStringLiteral(
            "surface({ name: 'Fala', width: 20, height: 10, cell: 1, z: (u, v) => -1 - Math.sin(u / 3) });"));
        const size_t steps = controller.session().history().undoGroups();
        window->controller().runScript();
        QTRY_VERIFY_WITH_TIMEOUT((platform.mainThread.drain(), !window->controller().running()), workDeadlineMs);
        QVERIFY2(window->console()->toPlainText().contains(QStringLiteral("powierzchnie 3D: 1")),
                 qPrintable(window->console()->toPlainText()));
        QCOMPARE(controller.session().history().undoGroups(), steps + 1);
        QCOMPARE(controller.session().history().undoName(), std::string("Skrypt projektu"));
        QCOMPARE(controller.machining3D()->modelPopup()->count(), 2);

        // Reopening keeps the window and what was typed.
        window->editor()->setPlainText(QStringLiteral("// moje"));
        item->trigger();
        QCOMPARE(controller.scriptWindow(), window);
        QCOMPARE(window->editor()->toPlainText(), QStringLiteral("// moje"));
    }
};

QV_GUI_TEST(ScriptMenuTest)

}  // namespace qv::test

#include "ScriptMenuTest.moc"
