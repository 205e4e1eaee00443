// Extruding from the main window: the menu item, the toolbar button and the canvas menu run the command on
// the canvas selection; its form is answered from the queue and the edit is one undo step.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Files.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/ExtrudeFeature.h"

namespace qv::test {

namespace {

const std::string kExtrudeSample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>120,0,0</p><p>120,80,0</p><p>0,80,0</p></pts></pline>"
    "<circle id=\"2\" c=\"30,30,0\" d=\"12\"><mat m=\"Identity\"/></circle>"
    "</objects></layer></layers><parts/></CADFile>\n";

}  // namespace

class ExtrudeMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menuToolbarAndCanvasMenuExtrudeTheSelection() {
        TempFolder folder;
        HeadlessPlatform platform;
        AppController controller(platform.services());
        writeAll(folder / "Plyta.cb", kExtrudeSample);
        controller.start({"quorvane", (folder / "Plyta.cb").string()});
        QAction* item = controller.action(QStringLiteral("Rysowanie"),
                                          QStringLiteral("Wyciągnięcie 2.5D (zaznaczone kontury)…"));
        QVERIFY(item && item->isEnabled());
        QVERIFY(controller.window()->findChild<QToolButton*>(QStringLiteral("extrudeSelection"))->isEnabled());

        // Nothing selected: the message, no form.
        item->trigger();
        QCOMPARE(platform.alerts.shown.size(), size_t(1));
        QVERIFY(platform.dialogs.shown.empty());

        controller.selectShapes(ShapeIDSet{"2"}, false);
        platform.dialogs.answers.push_back(ModelDialogAnswer{{"name", "Kieszeń"}, {"kind", "Wycięcie (kieszeń)"}});
        item->trigger();
        QCOMPARE(controller.session().status(), std::string("Wyciągnięcie „Kieszeń”: Wycięcie (kieszeń) 3 mm + operacja CAM"));
        QCOMPARE(controller.status()->text(), QStringLiteral("Wyciągnięcie „Kieszeń”: Wycięcie (kieszeń) 3 mm + operacja CAM"));
        QCOMPARE(extrudes(*controller.session().project()).size(), size_t(1));
        QCOMPARE(controller.session().project()->operations().size(), size_t(1));

        // The canvas menu offers it for the selection; one undo takes the whole extrusion back.
        std::unique_ptr<QMenu> menu = controller.drawingView()->menuFor(ViewPoint{1, 1});
        QVERIFY(menu);
        QAction* entry = menu->findChild<QAction*>(QStringLiteral("extrudeSelection"));
        QVERIFY(entry && entry->isEnabled());
        controller.undo();
        QVERIFY(extrudes(*controller.session().project()).empty());
        QVERIFY(controller.session().project()->operations().empty());
    }
};

QV_GUI_TEST(ExtrudeMenuTest)

}  // namespace qv::test

#include "ExtrudeMenuTest.moc"
