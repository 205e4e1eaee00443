// The "Generatory" submenu on the main window: its entries, one generator run from the menu through the
// form to the selected, framed part with its status line, and the generator form as the user sees it.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "canvas/gui/DrawingView.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtDialogs.h"
#include "shell/AppController.h"

namespace qv::test {

namespace {

// The drawing holds a single closed contour with id 1, a plate 100 by 40. The box test relies on
// both facts: it counts this contour among the shapes and checks by id that it stays out of the
// selection.
const std::string kGeneratorDrawing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"Rysunek\" color=\"60,180,230\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,10,0</p><p>100,10,0</p><p>100,50,0</p><p>0,50,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

// Members are built top to bottom and destroyed in reverse, so the controller, made from the
// platform's services, goes before the platform and the folder holding its document.
struct GeneratorShell {
    TempFolder folder;
    HeadlessPlatform platform;
    AppController controller{platform.services()};
    GeneratorShell() {
        // Settings are shared by the whole process, so a value left under this key by an earlier
        // run must go before the document is opened.
        Settings::shared().remove("gen.box.finger");
        writeAll(folder / "Płyta.cb", kGeneratorDrawing);
        controller.start({"quorvane", (folder / "Płyta.cb").string()});
    }
    DocumentSession& session() { return controller.session(); }
};

}  // namespace

class GeneratorMenuTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function, so a path remembered by one test does not
    // reach the next.
    void init() { Settings::shared().remove("lastDocumentPath"); }

    void submenuHoldsTheGeneratorsInOrder() {
        GeneratorShell shell;
        QAction* item = shell.controller.action(QStringLiteral("Rysowanie"), QStringLiteral("Generatory"));
        QVERIFY(item && item->isEnabled() && item->menu());
        QStringList titles;
        for (const QAction* entry : item->menu()->actions()) {
            // A separator has no title worth comparing, so it is written as a dash; the list below
            // then fixes the position of the separators too.
            titles << (entry->isSeparator() ? QStringLiteral("—") : entry->text());
            QVERIFY(entry->isSeparator() || (entry->isEnabled() && entry->shortcut().isEmpty()));
        }
        QCOMPARE(titles, QStringList({"Pudełko na wczepy…", "Koło zębate…", "Płyta klawiatury…", "Siatka otworów…",
                                      "Plaster miodu…", "—", "Składanka na wpusty (choinka, wpusty krzyżowe)…", "—",
                                      "Edytuj zaznaczony generator…"}));
        // These commands are looked up by object name anywhere below the menu bar. The emptiness
        // check comes first because front() needs at least one element.
        for (const char* command : {"replicateSelection", "toggleTabs", "makeFlipFrameUI", "mirrorToOtherSideUI"}) {
            const QList<QAction*> found = shell.controller.menuBar()->findChildren<QAction*>(QString::fromLatin1(command));
            QVERIFY2(!found.isEmpty() && found.front()->isEnabled(), command);
        }
    }

    void boxFromTheMenuEndsSelectedWithItsSummary() {
        GeneratorShell shell;
        // The answer is queued before the trigger because the results are checked right after it.
        // It carries no field values at all.
        shell.platform.form.answers.push_back(std::vector<std::string>{});
        QAction* box = shell.controller.action(QStringLiteral("Generatory"), QStringLiteral("Pudełko na wczepy…"));
        QVERIFY(box);
        box->trigger();
        const Project& project = *shell.session().project();
        // Six is the plate from the drawing plus five walls. The selection holds just the five,
        // without id 1.
        QCOMPARE(project.shapes().size(), size_t{6});
        QCOMPARE(shell.controller.drawingView()->state().selected.size(), size_t{5});
        QVERIFY(!shell.controller.drawingView()->state().selected.contains("1"));
        // Only the beginning is fixed; the rest of the summary may change without failing the
        // test.
        QVERIFY(shell.controller.status()->text().startsWith(QStringLiteral("Pudełko: 5 ścianek (Dno, Przód, Tył")));
        QCOMPARE(shell.session().history().undoName(), std::string("Pudełko na wczepy"));
        QCOMPARE(project.operations().size(), size_t{1});
        shell.controller.window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.controller.window()));
        // The directory macro has to be a string literal, since it is joined to the file name at
        // compile time. save() returns false when the file can't be written, which fails the test.
        QVERIFY(shell.controller.window()->grab().toImage().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/generator-box-window.png")));

        // The form the run asked with, as the window draws it.
        const FormRequest request = shell.platform.form.shown.back();
        // The dialog is built from the recorded request but not run modally, so the test keeps
        // control and can inspect it.
        QDialog* dialog = QtInputForm::build(request, shell.controller.window());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QLineEdit* last = dialog->findChild<QLineEdit*>(QStringLiteral("formField8"));
        QVERIFY(last);
        QCOMPARE(last->text(), QStringLiteral("tak"));
        // The field's rectangle is moved into dialog coordinates and must lie wholly inside, so a
        // form that cuts off this field fails.
        QVERIFY(dialog->rect().contains(QRect(last->mapTo(dialog, QPoint(0, 0)), last->size())));
        const QImage image = dialog->grab().toImage();
        QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/generator-form.png")));
        delete dialog;
    }
};

QV_GUI_TEST(GeneratorMenuTest)

}  // namespace qv::test

#include "GeneratorMenuTest.moc"
