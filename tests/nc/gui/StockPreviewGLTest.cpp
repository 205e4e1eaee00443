// The stock preview's OpenGL view as a person sees it (run under Xvfb with Mesa; skipped where no OpenGL
// 3.3 context can be made): a 40 × 30 rectangle profiled 4 mm deep with a 3 mm cutter on 5 mm stock.
// Background in the corners, the uncut island lit warm tan in the middle, the groove darker than the top
// from above, "Dom" and "Góra" different pictures; both are written as PNG files to look at.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QTest>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "nc/gui/MeshPictureChecks.h"
#include "nc/gui/MeshView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/headless/HeadlessMainThread.h"

namespace qv::test {

namespace {

NCProgram profiledRectangle() {
    NCProgram program;
    program.toolDiameter = 3;
    program.moves.push_back(Move{V(0, 0, 5), true, std::nullopt, std::nullopt});
    for (const V& p : {V(0, 0, -4), V(40, 0, -4), V(40, 30, -4), V(0, 30, -4), V(0, 0, -4)})
        program.moves.push_back(Move{p, false, 300.0, std::nullopt});
    program.moves.push_back(Move{V(0, 0, 5), true, std::nullopt, std::nullopt});
    return program;
}

// Sum of the three channels: how bright a pixel is.
int brightness(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel); }

void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + name));
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    image.save(QStringLiteral("/tmp/shots/") + name);
}

}  // namespace

class StockPreviewGLTest : public QObject {
    Q_OBJECT

private slots:
    void viewShowsTheCutBlock() {
        if (!MeshView::supported()) QSKIP("no OpenGL 3.3 core context on this platform (run under xvfb-run -a)");
        TempFolder folder;
        Settings settings(folder / "settings.json");
        settings.setValue("sim.thickness", 5);
        HeadlessMainThread mainThread;
        WorkerPool pool(1);
        StockPreviewController preview({profiledRectangle()}, Loc::Named{"Płyta", {"Płyta"}}, settings, ToolSnapshot{}, mainThread, pool);
        QCOMPARE(preview.thicknessField()->text(), QStringLiteral("5"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        MeshView* view = preview.meshView();
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("stockScene"));

        // Before any result the view is cleared to the background.
        const QImage empty = view->grabFramebuffer();
        QCOMPARE(empty.pixel(empty.width() / 2, empty.height() / 2), meshViewBackground());

        QVERIFY(mainThread.waitForQueued(1, workDeadline));
        mainThread.drain();
        QVERIFY2(preview.mesh(), qPrintable(preview.info()->text()));
        const TurntableCamera framed = view->camera();

        const QImage home = view->grabFramebuffer();
        save(home, QStringLiteral("stock49-dom.png"));
        const int w = home.width(), h = home.height();
        QVERIFY(cornersShowBackground(home));
        const QRgb centre = home.pixel(w / 2, h / 2);
        QVERIFY2(isTan(centre, 151), qPrintable(QStringLiteral("centre ") + rgbText(centre)));

        preview.viewTop();
        const QImage top = view->grabFramebuffer();
        save(top, QStringLiteral("stock49-gora.png"));
        QVERIFY(top != home);
        // From above: the groove on the left edge against the island's top at the same height on screen.
        double gx = 0, gy = 0, ix = 0, iy = 0;
        QVERIFY(view->camera().project({0, 15, -4}, top.width(), top.height(), gx, gy));
        QVERIFY(view->camera().project({20, 15, 0}, top.width(), top.height(), ix, iy));
        const QRgb groove = top.pixel(static_cast<int>(gx), static_cast<int>(gy));
        const QRgb island = top.pixel(static_cast<int>(ix), static_cast<int>(iy));
        QVERIFY2(brightness(groove) + 30 < brightness(island),
                 qPrintable(QStringLiteral("groove %1, top %2").arg(brightness(groove)).arg(brightness(island))));

        // A later result keeps the user's view. Return in a field of the active window recomputes once.
        preview.viewHome();
        view->camera().orbit(40, 0);
        const TurntableCamera turned = view->camera();
        preview.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        preview.thicknessField()->setFocus();
        QTest::keyClick(preview.thicknessField(), Qt::Key_Return);
        QCOMPARE(preview.model().generation(), 2u);
        QVERIFY(mainThread.waitForQueued(1, workDeadline));
        mainThread.drain();
        QCOMPARE(view->camera().azimuth, turned.azimuth);
        QVERIFY(view->camera().azimuth != framed.azimuth);
    }

    // Closing a view destroys its context after the view's own part is gone: by then nothing of the view
    // may still listen to the context (its slot would run on a destroyed object).
    void closedViewLeavesNoSlotOnItsContext() {
        if (!MeshView::supported()) QSKIP("no OpenGL 3.3 core context on this platform (run under xvfb-run -a)");
        QWidget window;
        window.resize(320, 240);
        auto* view = new MeshView(&window);
        view->resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->grabFramebuffer();
        QOpenGLContext* context = view->context();
        QVERIFY(context);
        QObject* asObject = view;
        bool emitted = false, stillListening = false;
        QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, context, [&] {
            emitted = true;
            stillListening = QObject::disconnect(context, SIGNAL(aboutToBeDestroyed()), asObject, nullptr);
        }, Qt::DirectConnection);
        delete view;
        QVERIFY(emitted);
        QVERIFY(!stillListening);
    }
};

QV_GUI_TEST(StockPreviewGLTest)

}  // namespace qv::test

#include "StockPreviewGLTest.moc"
