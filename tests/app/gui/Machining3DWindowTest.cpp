// The 3D machining window as a person uses it: offscreen its form, typing, the run with its sheet, cancel
// and close; under Xvfb the OpenGL view of a shown model and of a run's result, written as PNG files.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <chrono>
#include <cmath>

#include "GuiShots.h"
#include "GuiTestRegistry.h"
#include "SheetPaint.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "app/gui/CAMWindows.h"
#include "app/gui/Machining3DWindow.h"
#include "cam/CreateOperation.h"
#include "platform/LanguageScope.h"
#include "platform/qt/QtDialogs.h"
#include "tools/selftest/SampleTools.h"
#include "nc/gui/MeshPictureChecks.h"
#include "nc/gui/MeshView.h"
#include "document/Xml.h"
#include "platform/WorkerPool.h"
#include "platform/qt/WholeTexts.h"
#include "threed/Machining3DSettings.h"
#include "threed/DamagedSolids.h"
#include "threed/Models3D.h"
#include "threed/ThreeDTestSupport.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv::test {

namespace {

// A project with grid models (1 mm cells) and the window over it, on headless services.
struct WindowFixture : SessionFixture {
    ReliefCache reliefs;
    ToolLibrary tools{folder / "narzedzia.json"};
    WorkerPool pool{1};
    std::unique_ptr<Machining3DWindow> window;

    WindowFixture() { openBlank(); }
    std::int64_t addGrid(const std::string& name, int nx, int ny, const std::function<float(int, int)>& height) {
        auto [bytes, params] = gridModel(nx, ny, height);
        return addModel3D(*session.project(), reliefs, "grid", name, bytes, params);
    }
    void open() {
        window = std::make_unique<Machining3DWindow>(session, pool, nullptr, &reliefs, &tools);
        window->controller().reloadModels();
        window->show();
    }
    // Lets a run's sheet paint (the run starts then), the workers end and their results arrive.
    void settle() {
        if (window) QVERIFY(letSheetPaint(window->sheet()));
        QVERIFY(settleWorkers(pool, platform.mainThread, &reliefs));
    }
};

// A dome 60 mm across, 10 mm high, its top at Z 0.
float dome(int ix, int iy) {
    const double x = ix + 0.5 - 30, y = iy + 0.5 - 30, r2 = x * x + y * y;
    return static_cast<float>(r2 < 900 ? std::sqrt(std::max(0.0, 1000 - r2 * 10.0 / 9.0)) / std::sqrt(1000.0) * 10 - 10 : -10);
}

float steps(int ix, int) { return static_cast<float>(-2 * (ix / 10)); }

}  // namespace

class Machining3DWindowTest : public QObject {
    Q_OBJECT

private slots:
    void formShowsTheModelAndTypedValuesStick() {
        WindowFixture f;
        f.addGrid("Pokrętło", 60, 60, dome);
        f.addGrid("Schodki", 40, 20, steps);
        f.open();
        Machining3DWindow& w = *f.window;
        QCOMPARE(w.windowTitle(), QStringLiteral("Obróbka 3D (STL / płaskorzeźba)"));
        QCOMPARE(w.size(), QSize(1240, 820));
        QCOMPARE(w.modelPopup()->count(), 2);
        QCOMPARE(w.modelPopup()->itemText(0), QStringLiteral("Pokrętło · powierzchnia ze skryptu"));
        QCOMPARE(w.field("rOver")->text(), QStringLiteral("2,7"));
        QCOMPARE(w.field("rT")->width(), 50);
        QCOMPARE(w.field("rD")->width(), 70);
        QVERIFY(w.checkBox("rough")->isChecked());
        QCOMPARE(w.toolPopup("finish")->itemText(0), QStringLiteral("— własne parametry —"));
        QCOMPARE(w.directionPopup()->itemText(2), QStringLiteral("X, potem Y (krzyżowo)"));
        f.settle();
        QCOMPARE(w.field("thickness")->text(), QStringLiteral("11"));
        QVERIFY(w.info()->text().startsWith(QStringLiteral("Model 60 × 60 mm")));

        // Typed values and clicks reach the form; the second model's settings stay its own.
        w.field("fOver")->clear();
        QTest::keyClicks(w.field("fOver"), QStringLiteral("0,25"));
        QTest::mouseClick(w.checkBox("finish"), Qt::LeftButton, {}, QPoint(4, w.checkBox("finish")->height() / 2));
        QCOMPARE(w.controller().form.fOver, std::string("0,25"));
        QVERIFY(!w.controller().form.finish);
        w.directionPopup()->setCurrentIndex(1);
        QCOMPARE(w.controller().form.direction, 1);
        // A library tool fills the pass's fields on screen.
        QComboBox* tools = w.toolPopup("rough");
        QVERIFY(tools->count() > 1);
        const std::int64_t number = w.controller().toolItems()[1].number;
        tools->setCurrentIndex(1);
        emit tools->activated(1);
        QCOMPARE(w.field("rT")->text(), QString::number(number));
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-form.png"));
    }

    // At its default size, in every language, every text of the form reads whole and nothing runs out of
    // the form's column, before a run and after it, when the run's report has grown below the form and the
    // form scrolls (pictures in Polish, English and German).
    void formReadsWholeInEveryLanguage() {
        inEveryLanguage([](const std::string& code) {
            WindowFixture f;
            f.addGrid("Schodki", 40, 20, steps);
            f.open();
            Machining3DWindow& w = *f.window;
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            f.settle();
            QCoreApplication::processEvents();
            const QString language = QString::fromStdString(code);
            if (picturedLanguage(code)) saveShot(w.grab().toImage(), QStringLiteral("machining3d-form-%1.png").arg(language));
            const QStringList dataPopups = {"modelPopup", "roughTool", "finishTool", "restTool"};
            QStringList cut = cutTexts(&w, dataPopups);
            QVERIFY2(cut.isEmpty(), qPrintable(language + ": " + cut.join(" | ")));

            // A window just tall enough for the whole form: the run's report makes it scroll, and the
            // scroll bar that comes with it must not take the room of the form's texts.
            QScrollArea* scroll = w.findChild<QScrollArea*>();
            QVERIFY(scroll);
            for (int grown = 0; grown < 40 && scroll->verticalScrollBar()->isVisible(); ++grown) {
                w.resize(w.width(), w.height() + 20);
                QCoreApplication::processEvents();
            }
            QVERIFY(!scroll->verticalScrollBar()->isVisible());
            cut = cutTexts(&w, dataPopups);
            QVERIFY2(cut.isEmpty(), qPrintable(language + " (tall): " + cut.join(" | ")));
            QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
            f.settle();
            QCoreApplication::processEvents();
            QVERIFY(!w.controller().programs().empty());
            // The report's new height reaches the scroll area through the layouts' posted requests.
            QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
            for (const int at : {scroll->verticalScrollBar()->minimum(), scroll->verticalScrollBar()->maximum()}) {
                scroll->verticalScrollBar()->setValue(at);
                QCoreApplication::processEvents();
                if (picturedLanguage(code))
                    saveShot(w.grab().toImage(), QStringLiteral("machining3d-run-%1-%2.png").arg(language).arg(at == 0 ? "top" : "end"));
            }
            cut = cutTexts(&w, dataPopups);
            QVERIFY2(cut.isEmpty(), qPrintable(language + " after a run: " + cut.join(" | ")));
        });
    }

    // Stored settings with a value that does not read: the field shows "?" and a run is refused on the
    // window's line with the key's name; nothing is stored and nothing runs.
    void storedValueThatDoesNotReadShowsAndRefuses() {
        WindowFixture f;
        const std::int64_t id = f.addGrid("Schodki", 40, 20, steps);
        const std::string text = test::settingsRecord(id, "rS=nan");
        xmlAddChild(f.session.project()->root(),
                    xmlNewDocComment(f.session.project()->xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
        f.open();
        Machining3DWindow& w = *f.window;
        f.settle();
        QCOMPARE(w.field("rS")->text(), QStringLiteral("?"));
        const size_t steps = f.session.history().undoGroups();
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(!w.sheet());
        QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Zapis Quorvane.Machining3D.v1: Nieprawidłowa liczba rS: nan. "
                                                  "Popraw lub usuń ten zapis w pliku projektu."));
        QCOMPARE(f.session.history().undoGroups(), steps);
        QCoreApplication::processEvents();  // the line's new height reaches the layout
        QVERIFY(w.info()->height() >= w.info()->heightForWidth(w.info()->width()));
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-unread.png"));
    }

    // A model the job cannot take (999.5 mm deep: the stock under it would be over 1000 mm) is refused on
    // the window's line before any pass; no program is kept.
    void aModelTheJobCannotTakeIsRefusedOnTheWindowsLine() {
        WindowFixture f;
        f.addGrid("Studnia", 30, 20, [](int, int) { return -999.5f; });
        f.open();
        Machining3DWindow& w = *f.window;
        f.settle();
        w.field("thickness")->clear();
        QTest::keyClicks(w.field("thickness"), QStringLiteral("5"));
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        f.settle();
        QVERIFY(!w.sheet());
        QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Materiał pod modelem musiałby mieć 1000,5 mm grubości "
                                                  "(model jest głęboki na 999,5 mm, do tego 1 mm), a grubość materiału "
                                                  "musi wynosić od 0 do 1000 mm."));
        QVERIFY(w.controller().programs().empty());
        QCoreApplication::processEvents();  // the line's new height reaches the layout
        QVERIFY(w.info()->height() >= w.info()->heightForWidth(w.info()->width()));
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-too-deep.png"));
    }

    // A library tool number typed for a pass with another cutter (T1, a flat end mill, for the ball-nose
    // finishing) is refused on the window's line naming the pass; nothing is stored and nothing runs.
    void aLibraryNumberWithAnotherCutterIsRefusedOnTheWindowsLine() {
        WindowFixture f;
        f.addGrid("Schodki", 40, 20, steps);
        f.open();
        Machining3DWindow& w = *f.window;
        f.settle();
        const size_t before = f.session.history().undoGroups();
        w.field("fT")->clear();
        QTest::keyClicks(w.field("fT"), QStringLiteral("1"));
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(!w.sheet());
        QCOMPARE(w.info()->text(),
                 QStringLiteral("\u26A0\uFE0E Wykańczająca: T1 w bibliotece narzędzi: frez płaski Ø3 mm („Frez płaski "
                                "3 mm”); przejście: frez kulisty Ø3 mm. Wybierz przejściu narzędzie z listy „Narzędzie:” "
                                "albo wpisz numer, którego biblioteka nie ma."));
        QCOMPARE(f.session.history().undoGroups(), before);
        QVERIFY(w.controller().programs().empty());
        QTest::qWait(50);  // the line's new height is laid out
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-library-tool.png"));
    }

    // A stored STL model with a facet that does not read, or with a hole in its top (a project saved before
    // such models were refused): the run is refused on the window's line naming the facet, in every
    // language, and nothing is machined through the hole it would leave.
    void aModelWithATriangleLeftOutIsRefusedOnTheWindowsLine() {
        const std::pair<DamagedSolid, QString> solids[] = {{damagedSolids().front(), QStringLiteral("left-out")},
                                                           {holedSolids().front(), QStringLiteral("hole")}};
        for (const auto& [solid, picture] : solids)
            inEveryLanguage([&solid, &picture](const std::string& code) {
                WindowFixture f;
                const std::string text = "Quorvane.Model3D.v1 id=1;kind=stl;name=Kostka;cell=0.5;scale=1;top=0;up=Z;x=0;y=0;data=" +
                                         encodedModelData(solid.bytes);
                Project& project = *f.session.project();
                xmlAddChild(project.root(), xmlNewDocComment(project.xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
                project.reload();
                f.open();
                Machining3DWindow& w = *f.window;
                QVERIFY(QTest::qWaitForWindowExposed(&w));
                f.settle();
                w.field("thickness")->clear();
                QTest::keyClicks(w.field("thickness"), QStringLiteral("40"));
                QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
                f.settle();
                QVERIFY(!w.sheet());
                QVERIFY(w.controller().programs().empty());
                QCOMPARE(w.info()->text(), QString::fromStdString("\u26A0\uFE0E " + Loc::t(solid.refusal)));
                if (code != "pl") QVERIFY(Loc::t(solid.refusal) != solid.refusal);
                QCoreApplication::processEvents();  // the line's new height reaches the layout
                QVERIFY(w.info()->height() >= w.info()->heightForWidth(w.info()->width()));
                const QStringList cut = cutTexts(&w, {"modelPopup", "roughTool", "finishTool", "restTool"});
                QVERIFY2(cut.isEmpty(), qPrintable(QString::fromStdString(code) + ": " + cut.join(" | ")));
                if (picturedLanguage(code))
                    saveShot(w.grab().toImage(), QStringLiteral("machining3d-%1-%2.png").arg(picture, QString::fromStdString(code)));
            });
    }

    // A pass of the model under T42 where a 2D operation of the project ("Obrys") cuts with a flat end mill
    // Ø3 under that number: "Zapisz G-kod…" asks the clash question naming both cutters and the operation,
    // shown as a message box in Polish and in English, and "Anuluj eksport" saves nothing. The roughing
    // number with its Ø6 clashes by diameter; the finishing ball nose made Ø3 clashes by shape.
    void aNumberAnOperationCutsWithAnotherCutterIsAskedAboutOnSaving() {
        struct Case {
            std::vector<std::pair<const char*, const char*>> typed;  // form fields and what is typed in them
            std::string polish;                                      // in the question's details
            QString english;                                         // in the English box's details
            QString picture;
        };
        const Case cases[] = {
            {{{"rT", "42"}}, "T42 Ø3 mm: „Obrys”", QStringLiteral("T42 Ø3 mm: “Obrys”"), QStringLiteral("machining3d-clash")},
            {{{"fT", "42"}, {"fD", "3"}},
             "T42: frez kulisty Ø3 mm\nT42: frez płaski Ø3 mm\nTe numery mają też inne programy projektu:\n"
             "T42, frez płaski Ø3 mm: „Obrys”\n",
             QStringLiteral("T42: ball-nose end mill Ø3 mm\nT42: flat end mill Ø3 mm\nOther programs of the project also "
                            "use these numbers:\nT42, flat end mill Ø3 mm: “Obrys”\n"),
             QStringLiteral("machining3d-shape-clash")},
        };
        for (const Case& c : cases) {
            WindowFixture f;
            f.session.mutate("Obrys", [](Project& project) {
                const std::string rect = project.addRect(V(-50, 0), 40, 30);
                put(createOperation(project, "profile", {rect}, {.diameter = 3, .tool = 42}, false, sampleTools()).node(),
                    "Name", "Obrys");
            });
            f.addGrid("Schodki", 40, 20, steps);
            f.open();
            Machining3DWindow& w = *f.window;
            f.settle();
            for (const auto& [field, text] : c.typed) {
                w.field(field)->clear();
                QTest::keyClicks(w.field(field), QString::fromUtf8(text));
            }
            QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
            f.settle();
            QVERIFY2(w.controller().programs().size() == 2, qPrintable(w.info()->text()));
            f.platform.alerts.answers = {0};
            QTest::mouseClick(w.button("Zapisz G-kod…"), Qt::LeftButton);
            QCOMPARE(f.platform.alerts.shown.size(), size_t(1));
            QVERIFY(f.platform.panels.saveShown.empty());
            const AlertRequest question = f.platform.alerts.shown[0];
            QVERIFY2(question.informative.find(c.polish) != std::string::npos, question.informative.c_str());
            QtAlerts alerts;
            alerts.setParentWindow(&w);
            for (const std::string code : {"pl", "en"}) {
                const LanguageScope language(code);
                QTimer::singleShot(0, [&c, code] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    QVERIFY(QTest::qWaitForWindowExposed(box));
                    if (code == "en") {
                        QCOMPARE(box->text(), QStringLiteral("Different cutters under the same number"));
                        QVERIFY2(box->informativeText().contains(c.english), qPrintable(box->informativeText()));
                        QVERIFY(!box->informativeText().contains(QStringLiteral("numery")));
                    }
                    saveShot(box->grab().toImage(), c.picture + QStringLiteral("-%1.png").arg(QString::fromStdString(code)));
                    QCOMPARE(box->buttons().size(), qsizetype(2));
                    for (QAbstractButton* button : box->buttons())
                        if (box->buttonRole(button) != QMessageBox::InvalidRole && button == box->defaultButton())
                            button->click();
                });
                QCOMPARE(alerts.run(question), 0);
            }
        }
    }

    // Stored settings without an on/off field: the box cannot show "?", so a run is refused on the
    // window's line naming the field until the box is set; then the run goes ahead.
    void storedSettingsWithoutAnOnOffFieldRefuseUntilTheBoxIsSet() {
        WindowFixture f;
        const std::int64_t id = f.addGrid("Schodki", 40, 20, steps);
        std::string text = test::settingsRecord(id, "finish=0");
        text.erase(text.find(";rBall=0"), std::string(";rBall=0").size());
        xmlAddChild(f.session.project()->root(),
                    xmlNewDocComment(f.session.project()->xml(), reinterpret_cast<const xmlChar*>(text.c_str())));
        f.open();
        Machining3DWindow& w = *f.window;
        f.settle();
        const size_t steps = f.session.history().undoGroups();
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(!w.sheet());
        QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Zapis Quorvane.Machining3D.v1: brak pola rBall. Popraw "
                                                  "lub usuń ten zapis w pliku projektu."));
        QCOMPARE(f.session.history().undoGroups(), steps);
        QTest::qWait(50);  // the line's new height is laid out
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-missing-flag.png"));
        // Set as shown: on and off again.
        w.checkBox("roughBall")->click();
        w.checkBox("roughBall")->click();
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(w.sheet());
        f.settle();
        QCOMPARE(w.controller().programs().size(), size_t{1});
        // The form's values are stored whole, so the record reads again.
        QVERIFY(!machining3D(*f.session.project(), id).roughBall);
    }

    void runShowsTheSheetAndCancelKeepsTheWindow() {
        WindowFixture f;
        f.addGrid("Schodki", 40, 20, steps);
        f.open();
        Machining3DWindow& w = *f.window;
        f.settle();
        w.checkBox("finish")->setChecked(false);
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(w.sheet());
        QVERIFY(w.sheet()->isVisible());
        QVERIFY(w.spinner()->isVisible());
        QCOMPARE(w.sheet()->findChild<QLabel*>(QStringLiteral("camSheetText"))->text(),
                 QStringLiteral("Liczenie ścieżek 3D (opuszczanie narzędzia na model)…"));
        QCOMPARE(f.session.history().undoName(), std::string("Ustawienia obróbki 3D"));
        f.settle();
        QVERIFY(!w.sheet());
        QVERIFY(!w.spinner()->isVisible());
        QVERIFY2(w.info()->text().startsWith(QStringLiteral("Frez płaski D6 T2:")), qPrintable(w.info()->text()));
        QCOMPARE(w.controller().programs().size(), size_t{1});
        QScrollArea* scroll = w.findChild<QScrollArea*>();
        QVERIFY(scroll);
        QCoreApplication::processEvents();  // the report's new height reaches the scroll area
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-report.png"));

        // "Anuluj" on the sheet: the message; the previous programs stay.
        w.checkBox("finish")->setChecked(true);
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        QVERIFY(w.sheet());
        QTest::mouseClick(w.sheet()->findChild<QPushButton*>(QStringLiteral("camCancel")), Qt::LeftButton);
        QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Przerwano."));
        f.settle();
        QVERIFY(!w.sheet());
        QCOMPARE(w.controller().programs().size(), size_t{1});

        // Closing the window stops the run.
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        const std::uint64_t started = w.controller().generation();
        w.close();
        QCOMPARE(w.controller().generation(), started + 1);
        QVERIFY(!w.sheet());
        f.settle();
        QCOMPARE(w.controller().programs().size(), size_t{1});

        // Return in a field runs once.
        const std::uint64_t before = w.controller().generation();
        QTest::keyClick(w.field("rD"), Qt::Key_Return);
        QCOMPARE(w.controller().generation(), before + 1);
        QVERIFY(w.sheet());
        f.settle();
        QVERIFY(!w.sheet());

        // Choosing a model again empties the programs: saving asks for a run first.
        w.controller().reloadModels();
        QTest::mouseClick(w.button("Zapisz G-kod…"), Qt::LeftButton);
        QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Najpierw wygeneruj ścieżki."));
    }

    // "Anuluj" pressed on the sheet just as the run finishes, driven by events: the sheet has painted, the
    // run has ended on the worker and its result waits on the window's queue when the button goes down. The
    // click cancels: "Przerwano." and no programs. Pressed and let go off the button, the result goes on.
    void cancelPressedAsTheRunFinishesWins() {
        for (const bool cancelled : {true, false}) {
            WindowFixture f;
            f.addGrid("Schodki", 40, 20, steps);
            f.open();
            Machining3DWindow& w = *f.window;
            f.settle();
            w.checkBox("finish")->setChecked(false);
            QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
            CAMSheet* sheet = w.sheet();
            QVERIFY(sheet);
            QVERIFY(letSheetPaint(sheet));
            f.pool.waitIdle();
            auto* cancel = sheet->findChild<QPushButton*>(QStringLiteral("camCancel"));
            QTest::mousePress(cancel, Qt::LeftButton);
            f.platform.mainThread.drain();  // the result arrives while the button is down
            QVERIFY(w.sheet());
            QVERIFY(w.controller().programs().empty());
            if (cancelled) {
                saveShot(sheet->grab().toImage(), QStringLiteral("machining3d-cancel-pressed.png"));
                QTest::mouseRelease(cancel, Qt::LeftButton);
            } else {
                QTest::mouseRelease(cancel, Qt::LeftButton, {}, QPoint(-10, -10));
            }
            QCoreApplication::sendPostedEvents();
            QVERIFY(!w.sheet());
            QCOMPARE(w.controller().programs().size(), cancelled ? size_t{0} : size_t{1});
            if (cancelled) QCOMPARE(w.info()->text(), QStringLiteral("\u26A0\uFE0E Przerwano."));
            else QVERIFY2(w.info()->text().startsWith(QStringLiteral("Frez płaski D6 T2:")), qPrintable(w.info()->text()));
        }
    }
};

class Machining3DGLTest : public QObject {
    Q_OBJECT

private slots:
    void viewShowsTheModelThenTheMachinedStock() {
        if (!MeshView::supported()) QSKIP("no OpenGL 3.3 core context on this platform (run under xvfb-run -a)");
        WindowFixture f;
        f.addGrid("Kopuła", 60, 60, dome);
        f.addGrid("Schodki", 40, 20, steps);
        f.open();
        Machining3DWindow& w = *f.window;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        f.settle();
        QVERIFY(w.mesh());
        MeshView* view = w.meshView();
        QVERIFY(view);
        QTest::mouseClick(w.button("Pokaż model"), Qt::LeftButton);
        f.settle();
        const QImage model = view->grabFramebuffer();
        saveShot(model, QStringLiteral("machining3d-model.png"));
        QVERIFY(cornersShowBackground(model));
        const QRgb centre = model.pixel(model.width() / 2, model.height() / 2);
        QVERIFY2(isTan(centre), qPrintable(rgbText(centre)));

        w.modelPopup()->setCurrentIndex(1);
        emit w.modelPopup()->activated(1);
        f.settle();
        const QImage stepped = view->grabFramebuffer();
        QTest::mouseClick(w.button("Generuj i symuluj"), Qt::LeftButton);
        f.settle();
        QVERIFY2(w.controller().programs().size() == 2, qPrintable(w.info()->text()));
        const QImage machined = view->grabFramebuffer();
        saveShot(machined, QStringLiteral("machining3d-result.png"));
        QVERIFY(machined != stepped);
        saveShot(w.grab().toImage(), QStringLiteral("machining3d-window.png"));
    }
};

QV_GUI_TEST(Machining3DWindowTest)
QV_GUI_TEST(Machining3DGLTest)

}  // namespace qv::test

#include "Machining3DWindowTest.moc"
