// The 3D part window as a person uses it: offscreen its form, typing into it, a refused stock value and
// deleting the last feature; under Xvfb the OpenGL picture of the part and the view kept across a reopening.
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

#include "GuiShots.h"
#include "GuiTestRegistry.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "app/gui/PartWindow.h"
#include "document/DisplayUnit.h"
#include "nc/gui/MeshPictureChecks.h"
#include "nc/gui/MeshView.h"
#include "platform/Loc.h"
#include "platform/WorkerPool.h"
#include "platform/qt/WholeTexts.h"
#include "threed/ExtrudeFeature.h"
#include "threed/StockSetup.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// A plate 60 × 40 (id 1) with a circle Ø16 (id 3) and a square 10 × 10 (id 5) inside it.
const std::string kWindowPlate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"Płyta\" units=\"Millimeters\">"
    "<layers><layer name=\"L\" color=\"1,2,3\"><objects>"
    "<pline id=\"1\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,0,0</p><p>60,0,0</p><p>60,40,0</p><p>0,40,0</p></pts></pline>"
    "<circle id=\"3\" c=\"20,20,0\" d=\"16\"><mat m=\"Identity\"/></circle>"
    "<pline id=\"5\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>40,10,0</p><p>50,10,0</p><p>50,20,0</p><p>40,20,0</p></pts></pline>"
    "</objects></layer></layers><parts/></CADFile>\n";

struct PartWindowFixture : SessionFixture {
    ReliefCache reliefs;
    ToolLibrary tools{folder / "narzedzia.json"};
    WorkerPool pool{1};
    std::unique_ptr<PartWindow> window;

    PartWindowFixture() {
        openFile("Plyta.cb", kWindowPlate);
        const bool kept = session.mutate("Wyciągnięcie", [](Project& p) {
            addExtrude(p, "Obrys", "outline", 3, {"1"});
            addExtrude(p, "Otwór", "through", 3, {"3"});
            addExtrude(p, "Kieszeń", "cut", 4, {"5"});
        });
        if (!kept) throw std::logic_error("the sample features were refused");
    }
    void open(std::optional<std::int64_t> select = std::nullopt) {
        if (!window) window = std::make_unique<PartWindow>(session, pool, nullptr, &tools, &reliefs);
        window->controller().reload(select);
        window->show();
    }
    void settle() {
        // A new operation is test-generated on the controller's own worker first.
        if (window) window->controller().checks.waitForWorker();
        QVERIFY(settleWorkers(pool, platform.mainThread, &reliefs));
    }
};

void typeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

class PartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void formShowsTheChosenFeatureAndTypedValuesApply() {
        PartWindowFixture f;
        f.open(2);
        PartWindow& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Część 3D z wyciągnięć"));
        QCOMPARE(w.size(), QSize(1200, 780));
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("partForm"))->width(), 400);
        QCOMPARE(w.featurePopup()->count(), 3);
        QCOMPARE(w.featurePopup()->currentText(), QStringLiteral("2. Otwór"));
        QCOMPARE(w.field("name")->text(), QStringLiteral("Otwór"));
        QCOMPARE(w.field("name")->width(), 220);
        QCOMPARE(w.kindPopup()->currentText(), QStringLiteral("Otwór przelotowy"));
        QCOMPARE(w.field("thickness")->text(), QStringLiteral("10"));
        QCOMPARE(w.field("margin")->text(), QStringLiteral("5"));
        QVERIFY(w.toolPopup()->count() > 0);
        QVERIFY(w.spinner()->isVisible());
        f.settle();
        QVERIFY(!w.spinner()->isVisible());
        QVERIFY(w.mesh());
        QVERIFY2(w.info()->text().endsWith(QStringLiteral("(bez promieni freza w narożach wewnętrznych).")),
                 qPrintable(w.info()->text()));

        // Choosing another feature fills the fields; a typed depth and name apply as one step.
        w.featurePopup()->setCurrentIndex(2);
        emit w.featurePopup()->activated(2);
        QCOMPARE(w.field("depth")->text(), QStringLiteral("4"));
        typeInto(w.field("depth"), QStringLiteral("6,5"));
        typeInto(w.field("name"), QStringLiteral("Gniazdo"));
        QTest::mouseClick(w.button("Zastosuj"), Qt::LeftButton);
        f.settle();
        QCOMPARE(f.session.history().undoName(), std::string("Zmień wyciągnięcie"));
        QCOMPARE(w.featurePopup()->currentText(), QStringLiteral("3. Gniazdo"));
        QCOMPARE(w.field("depth")->text(), QStringLiteral("6,5"));
        QVERIFY2(w.info()->text().contains(QStringLiteral("3. Gniazdo: Wycięcie (kieszeń) 6,5 mm, 1 kont. — bez operacji CAM")),
                 qPrintable(w.info()->text()));
        saveShot(w.grab().toImage(), QStringLiteral("part-window-form.png"));
    }

    // At its default size, in every language, every text of the form and of the feature lines reads whole
    // (pictures in Polish, English and German).
    void formReadsWholeInEveryLanguage() {
        inEveryLanguage([](const std::string& code) {
            PartWindowFixture f;
            f.open(3);
            PartWindow& w = *f.window;
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::mouseClick(w.button("Utwórz / odśwież operację CAM"), Qt::LeftButton);
            f.settle();
            QCoreApplication::processEvents();
            if (picturedLanguage(code))
                saveShot(w.grab().toImage(), QStringLiteral("part-window-form-%1.png").arg(QString::fromStdString(code)));
            const QStringList cut = cutTexts(&w, {"featurePopup", "tools"});
            QVERIFY2(cut.isEmpty(), qPrintable(QString::fromStdString(code) + ": " + cut.join(" | ")));
        });
    }

    // The window stays open while the display unit changes, either way: the labels name the new unit, the
    // fields show the same lengths in it, and a typed value is read in the unit its label names.
    void labelsAndFieldsFollowTheDisplayUnitBothWays() {
        struct Case {
            DisplayUnit from, to;
            const char* thicknessLabel;  // after the change, in Polish
            const char* thicknessText;
            double typedEight;  // "8" typed after the change, in mm
        };
        const Case cases[] = {
            {DisplayUnit::mm, DisplayUnit::inch, "Grubość in:", "0,3937", 203.2},
            {DisplayUnit::inch, DisplayUnit::mm, "Grubość mm:", "10", 8},
        };
        // Each way written out first, in the run's language, for a look.
        for (const Case& c : cases) {
            PartWindowFixture f;
            QVERIFY(f.session.mutate("Materiał", [](Project& p) { setStock(p, 10, 5); }));
            const DisplayIn shown(c.from);
            f.open(3);
            f.settle();
            const QString language = QString::fromStdString(Loc::code());
            const QString from = QString::fromLatin1(c.from.rawValue().data());
            saveShot(f.window->grab().toImage(), QStringLiteral("part-window-%1-%2.png").arg(language, from));
            f.session.setDisplayUnit(c.to);
            f.settle();
            QCoreApplication::processEvents();  // the labels' new widths take their place
            const QString to = QString::fromLatin1(c.to.rawValue().data());
            saveShot(f.window->grab().toImage(),
                         QStringLiteral("part-window-%1-%2-then-%3.png").arg(language, from, to));
        }
        for (const Case& c : cases) {
            PartWindowFixture f;
            QVERIFY(f.session.mutate("Materiał", [](Project& p) { setStock(p, 10, 5); }));
            const DisplayIn shown(c.from);
            f.open(3);
            PartWindow& w = *f.window;
            f.settle();
            f.session.setDisplayUnit(c.to);
            f.settle();
            const QString unitEnd = c.to == DisplayUnit::inch ? QStringLiteral(" in:") : QStringLiteral(" mm:");
            QCOMPARE(w.unitLabel("thickness")->text(), QString::fromUtf8(c.thicknessLabel));
            QVERIFY(w.unitLabel("depth")->text().endsWith(unitEnd));
            QVERIFY(w.unitLabel("margin")->text().endsWith(unitEnd));
            QCOMPARE(w.field("thickness")->text(), QString::fromUtf8(c.thicknessText));
            QCOMPARE(w.field("depth")->text(), c.to == DisplayUnit::inch ? QStringLiteral("0,1575") : QStringLiteral("4"));
            // Applied untouched nothing changes; "8" typed is 8 of the unit the label names.
            const std::string before = f.session.project()->data();
            QTest::mouseClick(w.button("Zastosuj materiał"), Qt::LeftButton);
            f.settle();
            QCOMPARE(f.session.project()->data(), before);
            typeInto(w.field("thickness"), QStringLiteral("8"));
            QTest::mouseClick(w.button("Zastosuj materiał"), Qt::LeftButton);
            f.settle();
            QCOMPARE(stockSetup(*f.session.project(), 10).thickness, c.typedEight);
        }
    }

    void aRefusedThicknessReturnsAndTheLastFeatureDeletedClosesTheWindow() {
        PartWindowFixture f;
        f.open();
        PartWindow& w = *f.window;
        f.settle();
        typeInto(w.field("thickness"), QStringLiteral("abc"));
        QTest::mouseClick(w.button("Zastosuj materiał"), Qt::LeftButton);
        QCOMPARE(f.alertTexts(), std::vector<std::string>{"Nieprawidłowa liczba: abc"});
        QCOMPARE(w.field("thickness")->text(), QStringLiteral("10"));

        f.platform.alerts.answers = {0, 0, 0};
        for (int i = 0; i < 3; ++i) QTest::mouseClick(w.button("Usuń…"), Qt::LeftButton);
        QVERIFY(extrudes(*f.session.project()).empty());
        QVERIFY(!w.isVisible());
        f.settle();
    }
};

class PartGLTest : public QObject {
    Q_OBJECT

private slots:
    void viewShowsThePartAndKeepsTheUsersViewWhenReopened() {
        if (!MeshView::supported()) QSKIP("no OpenGL 3.3 core context on this platform (run under xvfb-run -a)");
        PartWindowFixture f;
        f.open();
        PartWindow& w = *f.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.settle();
        MeshView* view = w.meshView();
        QVERIFY(view && view->mesh());
        const QImage part = view->grabFramebuffer();
        saveShot(part, QStringLiteral("part-window-view.png"));
        QVERIFY(cornersShowBackground(part));
        // The top face of the plate, between the hole and the pocket: tan.
        const QRgb top = part.pixel(part.width() / 2, part.height() / 2);
        QVERIFY2(isTan(top, 121), qPrintable(rgbText(top)));

        // The user turns the part, closes the window and opens it again: the view stays as left.
        view->camera().orbit(120, -40);
        const TurntableCamera turned = view->camera();
        w.close();
        f.open();
        f.settle();
        QCOMPARE(view->camera().azimuth, turned.azimuth);
        QCOMPARE(view->camera().elevation, turned.elevation);
        QCOMPARE(view->camera().distance, turned.distance);
        QVERIFY(w.info()->text().contains(QStringLiteral("Materiał 70,046 × 50,005 × 10 mm.")));
        QCoreApplication::processEvents();  // the longer info reaches the layout
        saveShot(w.grab().toImage(), QStringLiteral("part-window.png"));
    }
};

QV_GUI_TEST(PartWindowTest)
QV_GUI_TEST(PartGLTest)

}  // namespace qv::test

#include "PartWindowTest.moc"
