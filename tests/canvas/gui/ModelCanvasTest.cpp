// The stored 3D models on the canvas as pixels, offscreen: nothing before the background build's hand-off,
// then the shaded picture the right way up inside the dashed brown outline, the label above its corner at
// (minX, maxY), the shapes over it, and the kept layer image reused; written out for a look.
#include <QImage>
#include <QTest>

#include <chrono>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/DocumentSession.h"
#include "canvas/ModelFixtures.h"
#include "canvas/gui/DrawingView.h"
#include "document/Project.h"
#include "platform/headless/HeadlessTimers.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv::test {

namespace {

const QRgb kModelBackground = qRgb(40, 42, 47);

// A red 40 × 20 mm rectangle from (30, 20) over the model.
const std::string kDrawing =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"255,0,0\"><objects><pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts>"
    "<p>30,20,0</p><p>70,20,0</p><p>70,40,0</p><p>30,40,0</p></pts></pline></objects></layer></layers></CADFile>\n";

// The canvas with the default camera (scale 2, origin (60, 60)) over a project holding "Logo": 60 × 40 mm
// from (20, 10), cells of 0.5 mm, a plateau at Z 0 over its upper-left quarter and -4 elsewhere. In view
// points it spans x 100 … 220, y 80 … 160.
struct ModelCanvas {
    HeadlessPlatform platform;
    DocumentSession session{platform.services()};
    ReliefCache reliefs;
    DrawingView view{session, reliefs};
    ModelCanvas() {
        auto project = std::make_unique<Project>(kDrawing);
        ReliefCache adding;
        auto [bytes, params] =
            storedGridModel(120, 80, "0.5", [](int c, int r) { return c < 60 && r >= 40 ? 0.0f : -4.0f; }, 20, 10);
        addModel3D(*project, adding, "grid", "Logo", bytes, params);
        session.setProject(std::move(project));
        view.resize(400, 300);
    }
    QImage image() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Runs the background build's hand-off.
    void handOff() {
        QVERIFY(platform.mainThread.waitForQueued(1, workDeadline));
        platform.mainThread.drain();
    }
};

QRgb pixelAt(const QImage& image, int x, int viewY) { return image.pixel(x, image.height() - 1 - viewY); }

// Brown of the outline and label, pure or blended over the dark background: red well above blue.
bool brownish(QRgb c) {
    return qRed(c) > qRed(kModelBackground) + 25 && qRed(c) - qBlue(c) > 18 && qRed(c) < 2 * qGreen(c);
}

}  // namespace

class ModelCanvasTest : public QObject {
    Q_OBJECT

private slots:
    void modelPictureOutlineAndLabelUnderTheShapes() {
        ModelCanvas canvas;
        // The first paint shows no model: its grid is being built.
        const QImage first = canvas.image();
        QCOMPARE(pixelAt(first, 150, 150), kModelBackground);
        int labelPixels = 0;
        for (int x = 102; x < 170; ++x)
            for (int y = 162; y < 180; ++y) labelPixels += brownish(pixelAt(first, x, y));
        QCOMPARE(labelPixels, 0);

        canvas.handOff();
        const QImage shown = canvas.image();
        QVERIFY(shown.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/canvas-model3d.png")));

        // The picture the right way up: the plateau (upper left) lighter than the low part.
        const QRgb plateau = pixelAt(shown, 110, 150), low = pixelAt(shown, 210, 90);
        QVERIFY(plateau != kModelBackground && low != kModelBackground);
        QVERIFY2(qGray(plateau) > qGray(low) + 20, qPrintable(QString("%1 %2").arg(qGray(plateau)).arg(qGray(low))));
        // Nothing of it outside the outline.
        QCOMPARE(pixelAt(shown, 230, 150), kModelBackground);
        QCOMPARE(pixelAt(shown, 150, 70), kModelBackground);

        // The right edge (x 220) dashed: brown runs with gaps between them.
        int on = 0, runs = 0;
        bool last = false;
        for (int y = 82; y < 158; ++y) {
            const bool b = brownish(pixelAt(shown, 220, y));
            on += b;
            runs += b && !last;
            last = b;
        }
        QVERIFY2(on > 76 * 4 / 10 && on < 76 * 85 / 100 && runs >= 6, qPrintable(QString("%1 %2").arg(on).arg(runs)));

        // "3D: Logo" in brown right of and above the corner at (minX, maxY): view (100, 160).
        labelPixels = 0;
        int rightmost = 0;
        for (int x = 100; x < 200; ++x)
            for (int y = 162; y < 180; ++y)
                if (brownish(pixelAt(shown, x, y))) {
                    ++labelPixels;
                    rightmost = std::max(rightmost, x);
                }
        QVERIFY2(labelPixels > 40, qPrintable(QString::number(labelPixels)));
        QVERIFY(rightmost > 130 && rightmost < 185);
        for (int y = 162; y < 180; ++y) QVERIFY(!brownish(pixelAt(shown, 99, y)));

        // The rectangle's lower edge (view y 100) lies over the picture in its own red.
        QRgb edge = pixelAt(shown, 170, 100);
        for (int dy = -1; dy <= 1; ++dy)
            if (qRed(pixelAt(shown, 170, 100 + dy)) - qGreen(pixelAt(shown, 170, 100 + dy)) > qRed(edge) - qGreen(edge))
                edge = pixelAt(shown, 170, 100 + dy);
        QVERIFY2(qRed(edge) > 150 && qRed(edge) > 2 * qGreen(edge), qPrintable(QString::number(edge, 16)));
    }

    void keptLayersStayInUseWithModels() {
        ModelCanvas canvas;
        int layerPaints = 0;
        canvas.view.hooks.drawProfileShading = [&layerPaints](QPainter&) { ++layerPaints; };
        canvas.image();
        QCOMPARE(layerPaints, 1);
        canvas.handOff();  // the finished build: painted once more, with the model
        const QImage shown = canvas.image();
        QCOMPARE(layerPaints, 2);
        QVERIFY(pixelAt(shown, 150, 150) != kModelBackground);
        // Repaints without a change reuse the kept image, models and all.
        for (int repaint = 0; repaint < 3; ++repaint) QVERIFY(canvas.image() == shown);
        QCOMPARE(layerPaints, 2);
    }
};

QV_GUI_TEST(ModelCanvasTest)

}  // namespace qv::test

#include "ModelCanvasTest.moc"
