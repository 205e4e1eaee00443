// One number names one cutter in the whole project, in the windows too: the main window's export and the 3D
// machining window's save name a tool number that a program of the other kind gives another cutter, with
// the clash question, and go on only with manual changes; a clash inside the 3D window's own passes keeps
// its manual changes without a question.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CAMRunner.h"
#include "app/Machining3DController.h"
#include "app/Machining3DTestSupport.h"
#include "app/SessionTestSupport.h"
#include "cam/CreateOperation.h"
#include "document/Project.h"
#include "platform/WorkerPool.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {
namespace {

const std::string kAdvice =
    "\nDla automatycznego magazynu popraw numery narzędzi w operacjach. W trybie ręcznym wstawimy M0 przy każdej "
    "operacji i podamy wymaganą średnicę. W całym programie nie będzie automatycznego M6. Po zmianie frezu trzeba "
    "ustawić zero Z.";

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
        controller.reloadModels(f.model);
        f.settle();
        controller.form.thickness = "5";
        controller.generate();
        f.settle();
        ASSERT_EQ(controller.programs().size(), 2u) << controller.info();
        f.platform.alerts.answers = {answer};
        f.platform.panels.saveAnswers = {f.folder / "fala.nc"};
        controller.saveNC();
        ASSERT_EQ(f.platform.alerts.shown.size(), 1u);
        const AlertRequest& question = f.platform.alerts.shown[0];
        EXPECT_EQ(question.message, "Różne frezy pod tym samym numerem");
        EXPECT_EQ(question.informative, "T42: 3, 6 mm\nTe numery mają też inne programy projektu:\nT42 Ø3 mm: „Obrys”" + kAdvice);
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
    controller.reloadModels(f.model);
    f.settle();
    controller.form.thickness = "5";
    controller.generate();
    f.settle();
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
                  "T42: 3, 6 mm\nTe numery mają też inne programy projektu:\nT42 Ø6 mm: „Fala — obróbka zgrubna”" + kAdvice);
        EXPECT_EQ(f.session.generated().has_value(), answer == 1);
        if (answer == 1) {
            EXPECT_NE(f.session.generated()->text.find("\nM0"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace qv::test
