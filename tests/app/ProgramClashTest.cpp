// One number names one cutter in the whole project, in the windows too: the main window's export and the 3D
// machining window's save name a tool number that a program of the other kind gives another cutter, with
// the clash question, and go on only with manual changes; a clash inside the 3D window's own passes keeps
// its manual changes without a question.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CAMRunner.h"
#include "app/CutterProjectSupport.h"
#include "app/Machining3DController.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "cam/CreateOperation.h"
#include "camsetup/VCarveJobs.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {
namespace {

const std::string kManual =
    "W trybie ręcznym wstawimy M0 przy każdej operacji i podamy wymaganą średnicę. W całym programie nie będzie "
    "automatycznego M6. Po zmianie frezu trzeba ustawić zero Z.";
// The advice where only operations give the clashing numbers.
const std::string kAdvice = "\nDla automatycznego magazynu popraw numery narzędzi w operacjach. " + kManual;
// The advice where other places give them too: a line for each place to correct them in.
std::string adviceIn(std::initializer_list<const char*> places) {
    std::string text = "\nDla automatycznego magazynu popraw numery narzędzi:";
    for (const char* place : places) text += std::string("\n• w ") + place;
    return text + "\n" + kManual;
}
const char* const kInOperations = "operacjach";
const char* const kInJobs = "zadaniach V-carvingu";

// The pause a program joined with manual changes opens with: the number and the cutter to put in.
std::string pause(const std::string& cutter) { return "(RECZNA ZMIANA: T42, " + cutter + ")"; }

// A blank project with a rectangle cut by "Obrys" (a profile with T42 Ø3, a number the library lacks) and a
// grid model "Fala" whose roughing cuts with T<rough> Ø6 and finishing with the library's T8.
struct ClashFixture : SessionFixture {
    ReliefCache adding;
    ReliefCache reliefs;
    ToolLibrary library{folder / "narzedzia.json"};
    WorkerPool pool{1};
    std::int64_t model = 0;

    explicit ClashFixture(int rough) {
        openBlank();
        session.mutate("Obrys", [](Project& project) {
            const std::string rect = project.addRect(V(0, 0), 40, 30);
            put(createOperation(project, "profile", {rect}, {.diameter = 3, .tool = 42}, false, sampleTools()).node(),
                "Name", "Obrys");
        });
        auto [bytes, params] = gridModel(20, 20, [](int ix, int iy) { return -0.5f * static_cast<float>((ix + iy) % 8); });
        params["x"] = "50";
        session.mutate("Fala", [&](Project& project) {
            model = addModel3D(project, adding, "grid", "Fala", bytes, params);
            Machining3DSettings settings;
            settings.roughTool = rough;
            setMachining3D(project, settings, model);
        });
    }
    void settle() {
        if (!settleWorkers(pool, platform.mainThread, &reliefs)) FAIL() << "the workers never settled";
    }
};

// The 3D window's save: T42 Ø6 for the roughing where "Obrys" cuts with T42 Ø3. The question names the number,
// both diameters and the 2D operation; "Anuluj eksport" saves nothing, "Ręczne zmiany z M0" saves the passes
// with manual changes and no tool change by M6. A number no other program of the project uses asks nothing.
TEST(ProgramClash, TheThreeDWindowsSaveNamesANumberA2DOperationCutsWithAnotherDiameter) {
    for (const int answer : {0, 1}) {
        ClashFixture f(42);
        Machining3DController controller(f.session, f.pool, &f.reliefs, &f.library);
        generateFrom5mmStock(f, controller, f.model);
        ASSERT_EQ(controller.programs().size(), 2u) << controller.info();
        f.platform.alerts.answers = {answer};
        f.platform.panels.saveAnswers = {f.folder / "fala.nc"};
        controller.saveNC();
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        const AlertRequest& question = f.platform.alerts.shown[0];
        EXPECT_EQ(question.message, "Różne frezy pod tym samym numerem");
        EXPECT_EQ(question.informative, "T42: 3, 6 mm\nTe numery mają też inne programy projektu:\nT42 Ø3 mm: „Obrys”" +
                                            adviceIn({kInOperations, "obróbce 3D modelu „Fala”"}));
        EXPECT_EQ(question.buttons, (std::vector<std::string>{"Anuluj eksport", "Ręczne zmiany z M0"}));
        EXPECT_EQ(std::filesystem::exists(f.folder / "fala.nc"), answer == 1);
        if (answer == 1) {
            const std::string saved = readAll(f.folder / "fala.nc");
            EXPECT_NE(saved.find("\nM0"), std::string::npos) << saved.substr(0, 600);
            EXPECT_EQ(saved.find("\nT42 M6"), std::string::npos) << saved.substr(0, 600);
            EXPECT_EQ(saved.find("\nT8 M6"), std::string::npos) << saved.substr(0, 600);
            EXPECT_NE(saved.find("(RECZNA ZMIANA: T42, frez D6 mm)"), std::string::npos) << saved.substr(0, 600);
        }
    }
    ClashFixture f(2);
    Machining3DController controller(f.session, f.pool, &f.reliefs, &f.library);
    generateFrom5mmStock(f, controller, f.model);
    f.platform.panels.saveAnswers = {f.folder / "fala.nc"};
    controller.saveNC();
    EXPECT_TRUE(f.platform.alerts.shown.empty());
    EXPECT_TRUE(std::filesystem::exists(f.folder / "fala.nc"));
}

// The main window's export of "Obrys" (T42 Ø3) where the model roughs with T42 Ø6: the clash question names
// the 3D pass; "Anuluj eksport" stores nothing, "Ręczne zmiany z M0" joins with manual changes.
TEST(ProgramClash, TheMainWindowsExportNamesANumberA3DPassCutsWithAnotherDiameter) {
    for (const int answer : {0, 1}) {
        ClashFixture f(42);
        CAMRunner runner(f.session, f.library);
        runner.generators.operation = [](const Project&, const Operation&, const CAMRunContext&,
                                         const CAMStyleEnvironment&, CAMDefaultPolicy, CAMOverlapPolicy) {
            NCProgram program;
            program.text = "(Obrys)\nT42 M6\nS12000 M3\nG1 X1 Y1 F100\nM5\nM30\n";
            program.moves.assign(3, Move{V(1, 1), false, 100.0, std::nullopt});
            program.toolNumber = 42;
            program.toolDiameter = 3;
            return program;
        };
        runner.view.showNC = [](const MachineProgram&, const std::string&) {};
        f.platform.alerts.answers = {answer};
        runner.runCAM({f.session.project()->operations().at(0)}, CAMRunName{"Obrys"});
        runner.waitForWorkers();
        f.platform.mainThread.drain();
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        EXPECT_EQ(f.platform.alerts.shown[0].informative,
                  "T42: 3, 6 mm\nTe numery mają też inne programy projektu:\nT42 Ø6 mm: obróbka zgrubna modelu „Fala”" +
                      adviceIn({kInOperations, "obróbce 3D modelu „Fala”"}));
        EXPECT_EQ(f.session.generated().has_value(), answer == 1);
        if (answer == 1) {
            EXPECT_NE(f.session.generated()->text.find("\nM0"), std::string::npos);
        }
    }
}

// The main window's export of every enabled operation and V-carve job tells cutters of one diameter apart by
// their shape and V angle: a flat end mill and a drill bit, V cutters of 60° and 90°, a flat end mill and a V
// cutter under one number among the export's programs, a flat end mill against a model's ball nose, a V cutter
// against its flat end mill. The question names each
// cutter of the number, and the 3D passes it clashes with by their cutters; "Ręczne zmiany z M0" writes a
// pause naming each program's cutter and no tool change by M6; "Anuluj eksport" stores nothing. One cutter
// under one number asks nothing.
TEST(ProgramClash, TheMainWindowsExportTellsCuttersOfOneDiameterApartByShapeAndAngle) {
    struct Case {
        std::string label;
        std::function<void(CutterProject&)> build;
        std::string question;             // the question's text; empty: no question
        std::vector<std::string> pauses;  // the cutters the joined program's pauses name
    };
    const std::string others = "\nTe numery mają też inne programy projektu:\n";
    const std::vector<Case> cases = {
        {"2D and 2D, a flat end mill and a drill bit",
         [](CutterProject& p) {
             p.profile("Obrys", "EndMill", 3);
             p.drill("Otwór", "Drill", 3);
         },
         "T42: frez płaski Ø3 mm\nT42: wiertło Ø3 mm" + kAdvice, {"frez plaski D3 mm", "wiertlo D3 mm"}},
        {"2D and 2D, V cutters of 60° and 90°",
         [](CutterProject& p) {
             p.profile("Fazka", "VCutter", 6, 60);
             p.job("Znak", 6, 90);
         },
         "T42: frez V 60° Ø6 mm\nT42: frez V 90° Ø6 mm" + adviceIn({kInOperations, kInJobs}),
         {"frez V 60 st. D6 mm", "frez V 90 st. D6 mm"}},
        {"2D and 2D, a flat end mill and a V cutter",
         [](CutterProject& p) {
             p.profile("Obrys", "EndMill", 6);
             p.job("Znak", 6, 90);
         },
         "T42: frez płaski Ø6 mm\nT42: frez V 90° Ø6 mm" + adviceIn({kInOperations, kInJobs}),
         {"frez plaski D6 mm", "frez V 90 st. D6 mm"}},
        {"2D and 3D, a flat end mill and a ball nose",
         [](CutterProject& p) {
             p.profile("Obrys", "EndMill", 3);
             p.model("Fala", finishingWith42(3, true));
         },
         "T42: frez płaski Ø3 mm\nT42: frez kulisty Ø3 mm" + others + "T42, frez kulisty Ø3 mm: obróbka wykańczająca modelu „Fala”" +
             adviceIn({kInOperations, "obróbce 3D modelu „Fala”"}),
         {"frez plaski D3 mm"}},
        {"2D and 3D, a V cutter and a flat end mill",
         [](CutterProject& p) {
             p.job("Znak", 6, 90);
             p.model("Fala", roughingWith42(6));
         },
         "T42: frez V 90° Ø6 mm\nT42: frez płaski Ø6 mm" + others + "T42, frez płaski Ø6 mm: obróbka zgrubna modelu „Fala”" +
             adviceIn({kInJobs, "obróbce 3D modelu „Fala”"}),
         {"frez V 90 st. D6 mm"}},
        {"2D and 2D, one cutter",
         [](CutterProject& p) {
             p.profile("Obrys", "EndMill", 3);
             p.profile("Fazka", "EndMill", 3);
         },
         "", {}},
        {"2D and 3D, one cutter",
         [](CutterProject& p) {
             p.profile("Obrys", "EndMill", 6);
             p.model("Fala", roughingWith42(6));
         },
         "", {}},
    };
    for (const Case& c : cases) {
        for (const int answer : {0, 1}) {
            CutterProject p;
            c.build(p);
            CAMRunner runner(p.session, p.library);
            runner.view.showNC = [](const MachineProgram&, const std::string&) {};
            p.platform.alerts.answers = {answer};
            runner.exportAllCAM();
            runner.waitForWorkers();
            p.platform.mainThread.drain();
            if (c.question.empty()) {
                EXPECT_TRUE(p.platform.alerts.shown.empty()) << c.label << "\n" << p.alertTexts().front();
                ASSERT_TRUE(p.session.generated().has_value()) << c.label;
                EXPECT_NE(p.session.generated()->text.find("\nT42 M6\n"), std::string::npos) << c.label;
                break;
            }
            if (p.platform.alerts.shown.size() != 1u) {
                ADD_FAILURE() << c.label << ": " << p.platform.alerts.shown.size() << " alerts";
                break;
            }
            const AlertRequest& question = p.platform.alerts.shown[0];
            EXPECT_EQ(question.message, "Różne frezy pod tym samym numerem") << c.label;
            EXPECT_EQ(question.informative, c.question) << c.label;
            EXPECT_EQ(question.buttons, (std::vector<std::string>{"Anuluj eksport", "Ręczne zmiany z M0"})) << c.label;
            EXPECT_EQ(p.session.generated().has_value(), answer == 1) << c.label;
            if (answer == 0) continue;
            const std::string& joined = p.session.generated()->text;
            EXPECT_EQ(joined.find("T42 M6"), std::string::npos) << c.label;
            for (const std::string& cutter : c.pauses)
                EXPECT_NE(joined.find("\n" + pause(cutter) + "\n"), std::string::npos) << c.label << ": " << cutter;
        }
    }
}

// "Podgląd i eksport Mach3…" of the operation selected in the tree asks the same question about a model's
// ball nose under its flat end mill's number, and the preview shows the pause naming the flat end mill.
TEST(ProgramClash, TheSelectedOperationsPreviewTellsCuttersApartByShape) {
    CutterProject p;
    p.profile("Obrys", "EndMill", 3);
    p.model("Fala", finishingWith42(3, true));
    CAMRunner runner(p.session, p.library);
    std::string previewed;
    runner.view.showNC = [&](const MachineProgram& converted, const std::string&) { previewed = converted.text(); };
    p.session.selectTreeItem({p.session.project()->operations().at(0).node(), std::nullopt, nullptr});
    p.platform.alerts.answers = {1};
    runner.exportCAM();
    runner.waitForWorkers();
    p.platform.mainThread.drain();
    ASSERT_EQ(p.platform.alerts.shown.size(), 1u);
    EXPECT_EQ(p.platform.alerts.shown[0].informative,
              "T42: frez płaski Ø3 mm\nT42: frez kulisty Ø3 mm\nTe numery mają też inne programy projektu:\nT42, frez "
              "kulisty Ø3 mm: obróbka wykańczająca modelu „Fala”" +
                  adviceIn({kInOperations, "obróbce 3D modelu „Fala”"}));
    EXPECT_NE(previewed.find("\n" + pause("frez plaski D3 mm") + "\n"), std::string::npos) << previewed;
}

// The 3D window's save tells cutters of one diameter apart by their shape: a model's ball nose against a flat
// end mill of a 2D operation or of another model's pass, its flat end mill against a V-carve job's V cutter,
// both under one number. The question names each cutter and the other program; "Ręczne zmiany z M0" saves the
// passes with pauses naming their cutters, "Anuluj eksport" saves nothing. The model's own roughing and
// finishing with a flat end mill and a ball nose under one number save with manual changes without a
// question, each pause naming its cutter.
TEST(ProgramClash, TheThreeDWindowsSaveTellsCuttersOfOneDiameterApartByShape) {
    struct Case {
        std::string label;
        Machining3DSettings saved;  // the passes of the model the window saves
        std::function<void(CutterProject&)> others;
        std::string question;  // the question's text; empty: no question
        std::vector<std::string> pauses;
    };
    const std::string others = "\nTe numery mają też inne programy projektu:\n";
    Machining3DSettings own = finishingWith42(3, true);
    own.roughTool = 42;
    own.roughDiameter = 3;
    own.roughStepOver = 1;
    const std::vector<Case> cases = {
        {"3D and 2D, a ball nose and a flat end mill", finishingWith42(3, true),
         [](CutterProject& p) { p.profile("Obrys", "EndMill", 3); },
         "T42: frez kulisty Ø3 mm\nT42: frez płaski Ø3 mm" + others + "T42, frez płaski Ø3 mm: „Obrys”" +
             adviceIn({kInOperations, "obróbce 3D modelu „Fala”"}),
         {"frez kulisty D3 mm"}},
        {"3D and 2D, a flat end mill and a V cutter", roughingWith42(6), [](CutterProject& p) { p.job("Znak", 6, 90); },
         "T42: frez płaski Ø6 mm\nT42: frez V 90° Ø6 mm" + others + "T42, frez V 90° Ø6 mm: „Znak”" +
             adviceIn({kInJobs, "obróbce 3D modelu „Fala”"}),
         {"frez plaski D6 mm"}},
        {"3D and 3D, a ball nose and another model's flat end mill", finishingWith42(3, true),
         [](CutterProject& p) { p.model("Kopiec", roughingWith42(3)); },
         "T42: frez kulisty Ø3 mm\nT42: frez płaski Ø3 mm" + others + "T42, frez płaski Ø3 mm: obróbka zgrubna modelu „Kopiec”" +
             adviceIn({"obróbce 3D modelu „Fala”", "obróbce 3D modelu „Kopiec”"}),
         {"frez kulisty D3 mm"}},
        {"3D and 3D, the model's own flat end mill and ball nose", own, [](CutterProject&) {}, "",
         {"frez plaski D3 mm", "frez kulisty D3 mm"}},
        {"3D and 2D, one cutter", roughingWith42(6), [](CutterProject& p) { p.profile("Obrys", "EndMill", 6); }, "", {}},
    };
    for (const Case& c : cases) {
        for (const int answer : {0, 1}) {
            CutterProject p;
            const std::int64_t model = p.model("Fala", c.saved);
            c.others(p);
            Machining3DController controller(p.session, p.pool, &p.reliefs, &p.library);
            generateFrom5mmStock(p, controller, model);
            ASSERT_EQ(controller.programs().size(), 2u) << c.label << ": " << controller.info();
            p.platform.alerts.answers = {answer};
            p.platform.panels.saveAnswers = {p.folder / "fala.nc"};
            controller.saveNC();
            const bool saved = std::filesystem::exists(p.folder / "fala.nc");
            const std::string text = saved ? readAll(p.folder / "fala.nc") : std::string();
            if (c.question.empty()) {
                EXPECT_TRUE(p.platform.alerts.shown.empty()) << c.label << "\n" << p.alertTexts().front();
                ASSERT_TRUE(saved) << c.label;
                EXPECT_EQ(text.find("RECZNA ZMIANA") != std::string::npos, !c.pauses.empty()) << c.label << "\n" << text.substr(0, 600);
                for (const std::string& cutter : c.pauses)
                    EXPECT_NE(text.find("\n" + pause(cutter) + "\n"), std::string::npos) << c.label << ": " << cutter;
                break;
            }
            if (p.platform.alerts.shown.size() != 1u) {
                ADD_FAILURE() << c.label << ": " << p.platform.alerts.shown.size() << " alerts";
                break;
            }
            EXPECT_EQ(p.platform.alerts.shown[0].message, "Różne frezy pod tym samym numerem") << c.label;
            EXPECT_EQ(p.platform.alerts.shown[0].informative, c.question) << c.label;
            EXPECT_EQ(saved, answer == 1) << c.label;
            if (answer == 0) continue;
            EXPECT_EQ(text.find("T42 M6"), std::string::npos) << c.label;
            for (const std::string& cutter : c.pauses)
                EXPECT_NE(text.find("\n" + pause(cutter) + "\n"), std::string::npos) << c.label << ": " << cutter;
        }
    }
}

}  // namespace
}  // namespace qv::test
