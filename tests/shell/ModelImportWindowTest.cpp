// The 3D imports from the main window's file menu on the offscreen platform: both items enabled, an STL
// file read behind the progress line, its form answered, and the new model shown in the 3D machining
// window; a picture relief likewise; a model with a hole refused after its form.
#include <QAction>
#include <QImage>
#include <QTest>

#include <chrono>
#include <functional>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/gui/Machining3DWindow.h"
#include "document/Xml.h"
#include "platform/headless/HeadlessTimers.h"
#include "shell/AppController.h"
#include "threed/DamagedSolids.h"
#include "threed/Models3D.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv::test {

namespace {

// Runs the main thread's queue until `done`; false past the work deadline.
bool settleUntil(HeadlessPlatform& platform, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + workDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        platform.mainThread.waitForQueued(1, std::chrono::milliseconds(50));
        platform.mainThread.drain();
    }
    return true;
}

// Runs the main thread's queue until the project holds `models` models; false past the work deadline.
bool settle(HeadlessPlatform& platform, DocumentSession& session, size_t models) {
    return settleUntil(platform, [&] { return models3D(*session.project()).size() >= models; });
}

}  // namespace

class ModelImportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void menuImportsShowTheModelInThe3DWindow() {
        TempFolder folder;
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane"});
        DocumentSession& session = controller.session();
        size_t expected = 0;
        QAction* stl = controller.action(QStringLiteral("Plik"), QStringLiteral("Importuj model 3D (STL)…"));
        QAction* relief = controller.action(QStringLiteral("Plik"), QStringLiteral("Obraz → płaskorzeźba 3D…"));
        QVERIFY(stl && stl->isEnabled());
        QVERIFY(relief && relief->isEnabled());

        writeAll(folder / "Pokrywa.stl", STLFile::binary(box(V(0, 0, 0), V(30, 30, 10))));
        platform.panels.openAnswers.push_back(folder / "Pokrywa.stl");
        platform.dialogs.answers.push_back(ModelDialogAnswer{{"top", "-2"}});
        stl->trigger();
        QVERIFY(session.loading());
        // The read, then the grid's build, come back to the main thread; the form and the edit run there.
        QVERIFY(settle(platform, session, ++expected));
        QCOMPARE(platform.dialogs.shown, (std::vector<std::string>{"Import STL: Pokrywa.stl"}));
        QCOMPARE(models3D(*session.project()).size(), size_t{1});
        QCOMPARE(session.history().undoName(), std::string("Import STL"));
        QVERIFY(controller.machining3D() && controller.machining3D()->isVisible());

        QImage ramp(200, 100, QImage::Format_Grayscale8);
        for (int column = 0; column < 200; ++column)
            for (int row = 0; row < 100; ++row) ramp.setPixel(column, row, qRgb(column, column, column));
        QVERIFY(ramp.save(QString::fromStdString((folder / "rampa.png").string())));
        platform.panels.openAnswers.push_back(folder / "rampa.png");
        platform.dialogs.answers.push_back(ModelDialogAnswer{{"width", "50"}});
        relief->trigger();
        // The read, then the grid's build, come back to the main thread; the form and the edit run there.
        QVERIFY(settle(platform, session, ++expected));
        QCOMPARE(models3D(*session.project()).size(), size_t{2});
        QCOMPARE(session.history().undoName(), std::string("Płaskorzeźba z obrazu"));
        // An STL file opened as a document: a blank project named after it, the form, the model.
        platform.dialogs.answers.push_back(ModelDialogAnswer{{"top", "-1"}});
        session.load(folder / "Pokrywa.stl");
        QCOMPARE(attr(session.project()->root(), "Name"), std::optional<std::string>("Pokrywa"));
        QVERIFY(settle(platform, session, 1));
        QCOMPARE(session.history().undoName(), std::string("Import STL"));
        QCOMPARE(platform.dialogs.shown.size(), size_t{3});
        controller.machining3D()->close();
    }

    // A cube with a hole in its top, through the file menu's import and opened as a document: the form,
    // then the refusal naming the hole, and no model.
    void menuImportAndOpeningRefuseAModelWithAHole() {
        TempFolder folder;
        HeadlessPlatform platform;
        AppController controller{platform.services()};
        controller.start({"quorvane"});
        DocumentSession& session = controller.session();
        const DamagedSolid holed = holedSolids().front();
        writeAll(folder / "Kostka.stl", holed.bytes);
        platform.panels.openAnswers.push_back(folder / "Kostka.stl");
        platform.dialogs.answers.push_back(ModelDialogAnswer{});
        controller.action(QStringLiteral("Plik"), QStringLiteral("Importuj model 3D (STL)…"))->trigger();
        QVERIFY(settleUntil(platform, [&] { return !platform.alerts.shown.empty(); }));
        QCOMPARE(platform.alerts.shown.back().informative, holed.refusal);
        QCOMPARE(platform.dialogs.shown, (std::vector<std::string>{"Import STL: Kostka.stl"}));
        QVERIFY(models3D(*session.project()).empty());

        platform.dialogs.answers.push_back(ModelDialogAnswer{});
        session.load(folder / "Kostka.stl");
        QCOMPARE(attr(session.project()->root(), "Name"), std::optional<std::string>("Kostka"));
        QVERIFY(settleUntil(platform, [&] { return platform.alerts.shown.size() == 2; }));
        QCOMPARE(platform.alerts.shown.back().informative, holed.refusal);
        QCOMPARE(platform.dialogs.shown.size(), size_t{2});
        QVERIFY(models3D(*session.project()).empty());
    }
};

QV_GUI_TEST(ModelImportWindowTest)

}  // namespace qv::test

#include "ModelImportWindowTest.moc"
