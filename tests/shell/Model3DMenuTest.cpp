// The 3D machining command of the main window on the offscreen platform: the menu item and toolbar button
// run it, a project without models gets the import offer, one with models the one 3D machining window, and
// a model just added is shown (status line, window in front on it).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/gui/Machining3DWindow.h"
#include "canvas/gui/DrawingView.h"
#include "canvas/ModelFixtures.h"
#include "shell/AppController.h"
#include "platform/headless/HeadlessTimers.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {

namespace {

const std::string kEmptyDrawing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Pusty\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects/></layer></layers><parts/></CADFile>\n";

struct ModelShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    ModelShell() {
        writeAll(folder / "Pusty.cb", kEmptyDrawing);
        controller.start({"quorvane", (folder / "Pusty.cb").string()});
    }
    QAction* menuItem() const {
        return controller.action(QStringLiteral("Obróbka skrawaniem"), QStringLiteral("Obróbka 3D (STL / płaskorzeźba)…"));
    }
    // "Pokrywa", 120 × 80 × 12.5 mm on cells of 0.25 mm, added as one edit; its id.
    std::int64_t addLid() {
        std::int64_t id = 0;
        auto [bytes, params] =
            storedGridModel(480, 320, "0.25", [](int c, int r) { return c == 0 && r == 0 ? -12.5f : 0.0f; });
        const bool kept = controller.session().mutate("Import STL", [&, &bytes = bytes, &params = params](Project& p) {
            id = addModel3D(p, ReliefCache::shared(), "grid", "Pokrywa", bytes, params);
        });
        return kept ? id : 0;
    }
};

}  // namespace

class Model3DMenuTest : public QObject {
    Q_OBJECT

private slots:
    void withoutModelsTheCommandOffersTheImports() {
        ModelShell shell;
        QAction* item = shell.menuItem();
        QVERIFY(item && item->isEnabled());
        auto* button = shell.controller.window()->findChild<QToolButton*>(QStringLiteral("openMachining3DWindow"));
        QVERIFY(button && button->isEnabled());

        shell.platform.alerts.answers = {2};  // "Anuluj"
        item->trigger();
        QTRY_COMPARE(shell.platform.alerts.shown.size(), size_t(1));
        const AlertRequest& alert = shell.platform.alerts.shown.back();
        QCOMPARE(alert.message, std::string("Brak modelu 3D"));
        QCOMPARE(alert.buttons, (std::vector<std::string>{"Importuj STL…", "Obraz → płaskorzeźba…", "Anuluj"}));
        QVERIFY(!shell.controller.machining3D());
        shell.platform.alerts.answers = {2};
        button->click();
        QTRY_COMPARE(shell.platform.alerts.shown.size(), size_t(2));
        QVERIFY(!shell.controller.machining3D());
    }

    void aModelLeadsToTheOneMachiningWindow() {
        ModelShell shell;
        const std::int64_t id = shell.addLid();
        QVERIFY(id > 0);
        const QString before = shell.controller.status()->text();
        for (const std::int64_t unknown : {std::int64_t(0), std::int64_t(-1), id + 5})
            shell.controller.showModel3D(unknown);
        QVERIFY(!shell.controller.machining3D());
        QCOMPARE(shell.controller.status()->text(), before);

        shell.controller.showModel3D(id);
        Machining3DWindow* window = shell.controller.machining3D();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->modelPopup()->currentIndex(), 0);
        QCOMPARE(shell.controller.status()->text(),
                 QStringLiteral("Model 3D „Pokrywa”: 120 × 80 × 12,5 mm, siatka 0,25 mm"));

        // Closed, the menu item shows the same window again; no alert on the way.
        window->close();
        QVERIFY(!window->isVisible());
        shell.menuItem()->trigger();
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(shell.controller.machining3D(), window);
        QVERIFY(shell.platform.alerts.shown.empty());
    }

    // F6 frames the drawing with its 3D models from anywhere in the main window, as its toolbar button says,
    // not only while the canvas has the focus (a freshly opened window gives it to the units pop-up).
    void f6FramesTheModelsFromAnywhereInTheWindow() {
        ModelShell shell;
        QVERIFY(shell.controller.session().mutate("Prostokąt", [](Project& p) { p.addRect(V(500, 0), 20, 20); }));
        QVERIFY(shell.addLid() > 0);  // 120 × 80 mm from (0, 0)
        DrawingView* view = shell.controller.drawingView();
        // Framed on the rectangle alone, as a project is framed before its models' grids are built.
        view->state().fitPoints({V(500, 0), V(520, 20)}, view->viewSize());
        QApplication::setActiveWindow(shell.controller.window());
        QVERIFY(QTest::qWaitForWindowActive(shell.controller.window()));
        for (QWidget* focus : std::initializer_list<QWidget*>{shell.controller.unitsPopup(), view}) {
            view->state().fitPoints({V(500, 0), V(520, 20)}, view->viewSize());
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F6);
            QVERIFY2(std::abs(view->state().camera.center.x - 260) < 1e-6, focus->metaObject()->className());
            QVERIFY(std::abs(view->state().camera.center.y - 40) < 1e-6);
        }
    }
};

QV_GUI_TEST(Model3DMenuTest)

}  // namespace qv::test

#include "Model3DMenuTest.moc"
