// The clash question as the window shows it in English and German: another program's 3D pass is named by
// its translated pass word and its model's name as given, the advice names each place to correct the
// numbers in; each question is written to a PNG file to be looked at.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GuiTestRegistry.h"
#include "TestSupport.h"
#include "app/CAMRunner.h"
#include "app/DocumentSession.h"
#include "app/Machining3DTestSupport.h"
#include "cam/CreateOperation.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/LanguageScope.h"
#include "platform/Settings.h"
#include "platform/headless/HeadlessTimers.h"
#include "platform/qt/QtDialogs.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

namespace {

// A program of the export under T42 with its cutter.
NCProgram clashProgram(double diameter, const std::string& profile, std::optional<double> angle = {}) {
    NCProgram program;
    program.toolNumber = 42;
    program.toolDiameter = diameter;
    program.toolProfile = profile;
    program.vAngle = angle;
    return program;
}

}  // namespace

class ClashQuestionTest : public QObject {
    Q_OBJECT

    TempFolder folder_;
    HeadlessPlatform platform_;
    QtAlerts alerts_;
    Settings settings_{folder_ / "settings.json"};
    ReliefCache reliefs_;

    // Runs `inspect` on the question as soon as it is up, then answers "Anuluj eksport".
    static void whenShown(std::function<void(QMessageBox*)> inspect) {
        QTimer::singleShot(0, [inspect] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowActive(box));
            inspect(box);
            box->reject();
        });
    }

    // Cutters under T42: the profile "Contour9" Ø3, the V-carve job "Sign5" (V 90° Ø6), the model "cube30"
    // roughing with a flat Ø6 and the model "pyramid30" finishing with a ball nose Ø3.
    Project project() {
        Project made = Project::blank();
        const std::string rect = made.addRect(V(0, 0), 20, 15);
        put(createOperation(made, "profile", {rect}, {.diameter = 3, .tool = 42}, false, sampleTools()).node(), "Name",
            "Contour9");
        VCarveJob job;
        job.name = "Sign5";
        job.ids = {made.addPolyline({V(30, 0), V(36, 12), V(42, 0)}, true)};
        job.settings.tool = 42;
        job.settings.diameter = 6;
        job.settings.angle = 90;
        saveVCarveJob(made, job);
        auto [bytes, params] = gridModel(4, 4, [](int ix, int iy) { return -0.5f * static_cast<float>(ix + iy); });
        Machining3DSettings rough;
        rough.roughTool = 42;
        rough.roughDiameter = 6;
        params["x"] = "60";
        setMachining3D(made, rough, addModel3D(made, reliefs_, "grid", "cube30", bytes, params));
        Machining3DSettings finish;
        finish.finishTool = 42;
        finish.finishDiameter = 3;
        finish.finishBall = true;
        params["x"] = "90";
        setMachining3D(made, finish, addModel3D(made, reliefs_, "grid", "pyramid30", bytes, params));
        return made;
    }

    // Asks the question about the programs (each given where its number is) in the language and checks and
    // writes what the window shows.
    void ask(const std::string& code, const std::string& shot, const std::vector<NCProgram>& programs,
             const std::vector<NumberSource>& sources, const std::vector<ToolUse>& others,
             const std::vector<QString>& expected) {
        const LanguageScope language(code);
        DocumentSession session({alerts_, platform_.form, platform_.dialogs, platform_.panels, platform_.timers,
                                 platform_.mainThread, platform_.clipboard, platform_.links},
                                settings_, {});
        QString informative;
        whenShown([&](QMessageBox* box) {
            informative = box->informativeText();
            QVERIFY(box->grab().save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/") + QString::fromStdString(shot)));
        });
        QVERIFY(!combineWithManualChanges(session, programs, sources, toolConflicts(programs, others), others));
        for (const QString& piece : expected) QVERIFY2(informative.contains(piece), qPrintable(piece + "\n" + informative));
        // No word of the program stays Polish; the user's names stay as given.
        for (const char* polish : {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "modelu", "operacjach", "V-carvingu"})
            QVERIFY2(!informative.contains(QString::fromUtf8(polish)), qPrintable(QString::fromUtf8(polish) + "\n" + informative));
    }

private slots:
    // The main window's export of the profile and the V-carve job, which the cube's roughing clashes with.
    void theExportsQuestionInEnglishAndGerman() {
        const Project made = project();
        std::vector<ToolUse> passes = projectToolUses(made);
        std::erase_if(passes, [](const ToolUse& use) { return !use.threeD; });
        const std::vector<NCProgram> programs = {clashProgram(3, "EndMill"), clashProgram(6, "VCutter", 90)};
        const std::vector<ToolUse> others = otherProgramClashes(programs, passes);
        QCOMPARE(others.size(), size_t(2));
        const std::vector<NumberSource> sources = {{42, NumberSource::Kind::operation}, {42, NumberSource::Kind::job}};
        ask("en", "clash-question-export-en.png", programs, sources, others,
            {QStringLiteral("roughing pass of model “cube30”"), QStringLiteral("finishing pass of model “pyramid30”"),
             QStringLiteral("• in the operations"), QStringLiteral("• in the V-carving jobs"),
             QStringLiteral("• in the 3D machining of model “cube30”")});
        ask("de", "clash-question-export-de.png", programs, sources, others,
            {QStringLiteral("Schruppbearbeitung des Modells „cube30“"), QStringLiteral("• in den Operationen"),
             QStringLiteral("• in der 3D-Bearbeitung des Modells „pyramid30“")});
    }

    // The 3D machining window's save of the cube's passes, which the profile and the other model clash with.
    void theThreeDWindowsQuestionInEnglishAndGerman() {
        const Project made = project();
        std::vector<ToolUse> uses = projectToolUses(made);
        std::erase_if(uses, [](const ToolUse& use) { return use.threeD && use.user == "cube30"; });
        const std::vector<NCProgram> programs = {clashProgram(6, "EndMill")};
        const std::vector<ToolUse> others = otherProgramClashes(programs, uses);
        const std::vector<NumberSource> sources = {{42, NumberSource::Kind::model, "cube30"}};
        ask("en", "clash-question-3d-en.png", programs, sources, others,
            {QStringLiteral("T42, flat end mill Ø3 mm: “Contour9”"), QStringLiteral("• in the 3D machining of model “cube30”")});
        ask("de", "clash-question-3d-de.png", programs, sources, others,
            {QStringLiteral("T42, Schaftfräser Ø3 mm: „Contour9“"), QStringLiteral("Schlichtbearbeitung des Modells „pyramid30“")});
    }
};

QV_GUI_TEST(ClashQuestionTest)

}  // namespace qv::test

#include "ClashQuestionTest.moc"
