// The tool numbers of 3D passes that no call or form set (the default settings --machine-3d machines with,
// a model stored without settings, a script's surface without machining) name the library's cutters too:
// where the user's library gives a number another cutter, every entry refuses naming the pass, the number
// and both cutters, and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "camsetup/LibraryCutter.h"
#include "cli/AuditMode.h"
#include "cli/Machining3DModes.h"
#include "document/DrawingNumber.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "scripting/DesignScript.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"
#include "tools/ToolLibrary.h"

namespace qv {
namespace {

using test::runQuorvane;
using test::thrownMessage;

// A 10 × 10 × 1 mm plate under a 4 × 4 × 3 mm block.
std::string passStepModel() {
    std::vector<Tri3> mesh = test::box(V(0, 0, 0), V(10, 10, 1));
    const std::vector<Tri3> block = test::box(V(3, 3, 1), V(7, 7, 4));
    mesh.insert(mesh.end(), block.begin(), block.end());
    return STLFile::binary(mesh);
}

// The settings --machine-3d machines with, rest pass on as --with-rest asks.
Machining3DSettings withRest() {
    Machining3DSettings settings;
    settings.rest = true;
    settings.restDiameter = 1.0;
    settings.restStepOver = 0.1;
    settings.restStepDown = 0.5;
    return settings;
}

// The sample library with the tool of the number made another cutter: the other end (flat for a ball nose,
// ball for a flat one), or 1 mm wider.
struct OtherCutter {
    std::string change;
    ToolEntry tool;
    std::vector<ToolEntry> library;
};

std::vector<OtherCutter> otherCutters(std::int64_t number) {
    std::vector<OtherCutter> out;
    for (const std::string change : {"shape", "diameter"}) {
        OtherCutter other{change, {}, ToolLibrary::defaults()};
        for (ToolEntry& tool : other.library)
            if (tool.number == number) {
                if (change == "shape") tool.profile = tool.profile == "BallNose" ? "EndMill" : "BallNose";
                else tool.diameter += 1;
                other.tool = tool;
            }
        out.push_back(std::move(other));
    }
    return out;
}

ToolSnapshot snapshotOf(const std::vector<ToolEntry>& tools) {
    return ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(tools));
}

// "obróbka zgrubna: T2 w bibliotece narzędzi: frez kulisty Ø6 mm („Frez płaski 6 mm”); przejście: frez płaski Ø6 mm."
std::string passLine(Machining3DPass pass, const ToolEntry& tool, const GivenCutter& cutter) {
    return std::string(passName(pass)) + ": T" + std::to_string(tool.number) + " w bibliotece narzędzi: " +
           ToolEntry::profileName(tool.profile) + " Ø" + ncNumber(tool.diameter) + " mm („" + tool.name +
           "”); przejście: " + ToolEntry::profileName(cutter.profile) + " Ø" + ncNumber(cutter.diameter) + " mm.";
}

// Every pass --machine-3d cuts (the rest with --with-rest), its number another cutter in the library: refused
// naming the pass, the number and both cutters, and neither the program nor the project is written.
TEST(DefaultPassCutters, MachineThreeDRefusesADefaultPassTheLibraryGivesAnotherCutter) {
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", passStepModel());
    ReliefCache reliefs;
    size_t tried = 0;
    for (const Machining3DPass pass : machining3DPasses) {
        const GivenCutter cutter = passCutter(withRest(), pass);
        for (const OtherCutter& other : otherCutters(cutter.number)) {
            const std::string label = std::string(passName(pass)) + " " + other.change;
            std::ostringstream output;
            const std::string refusal = thrownMessage([&] {
                runMachine3D(dir / "step.stl", dir / "out", pass == Machining3DPass::rest, reliefs,
                             snapshotOf(other.library), output);
            });
            EXPECT_EQ(refusal, "--machine-3d tnie domyślnymi ustawieniami obróbki 3D, a biblioteka narzędzi daje ich "
                               "numerom inne frezy:\n" +
                                   passLine(pass, other.tool, cutter) +
                                   "\nNadaj tym narzędziom w bibliotece narzędzi inne numery albo obrób model w oknie "
                                   "obróbki 3D lub skryptem (machining3d) narzędziami z biblioteki. Nic nie zapisano.")
                << label;
            EXPECT_FALSE(std::filesystem::exists(dir / "out.nc")) << label;
            EXPECT_FALSE(std::filesystem::exists(dir / "out.cb")) << label;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 6u);
}

// The command line reads the user's library from the data folder: with T2 a 3 mm ball nose there, the run
// fails with the refusal on standard error and writes nothing; with the sample library it machines.
TEST(DefaultPassCutters, MachineThreeDReadsTheUsersLibrary) {
    test::TempFolder dir;
    test::writeAll(dir / "step.stl", passStepModel());
    const auto library = dir / "dane" / "Quorvane" / "narzedzia.json";
    std::filesystem::create_directories(library.parent_path());
    std::vector<ToolEntry> tools = ToolLibrary::defaults();
    for (ToolEntry& tool : tools)
        if (tool.number == 2) tool = {2, "Kulisty 3 mm", "BallNose", 3, std::nullopt, 2, 1500, 300, 24000, 1, 0.1, ""};
    test::writeAll(library, ToolLibrary::encode(tools));
    const std::string environment = "env XDG_DATA_HOME=" + (dir / "dane").string();
    const auto refused =
        runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "out").string(), environment);
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("obróbka zgrubna: T2 w bibliotece narzędzi: frez kulisty Ø3 mm („Kulisty 3 mm”); "
                               "przejście: frez płaski Ø6 mm."),
              std::string::npos)
        << refused.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.nc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.cb"));

    test::writeAll(library, ToolLibrary::encode(ToolLibrary::defaults()));
    const auto machined =
        runQuorvane("--machine-3d " + (dir / "step.stl").string() + " " + (dir / "out").string(), environment);
    EXPECT_EQ(machined.status, 0) << machined.out;
    EXPECT_TRUE(std::filesystem::exists(dir / "out.nc"));
}

// A project's model stored without settings (the defaults) and one stored with its own: --export-3d refuses
// each pass the library gives another cutter, naming the model, and the audit blocks the model.
TEST(DefaultPassCutters, ExportThreeDAndTheAuditRefuseAPassTheLibraryGivesAnotherCutter) {
    test::TempFolder dir;
    ReliefCache reliefs;
    Project project = Project::blank();
    addModel3D(project, reliefs, "stl", "domyślny", passStepModel(), test::stlParams());
    const std::int64_t own = addModel3D(project, reliefs, "stl", "własny", passStepModel(), test::stlParams({{"x", "20"}}));
    Machining3DSettings settings;
    settings.finishing = false;
    setMachining3D(project, settings, own);
    project.setChanged(true);
    project.save(dir / "p.cb");
    const std::string hint = " Wybierz przejściu w oknie obróbki 3D narzędzie z biblioteki albo numer, którego biblioteka nie ma.";
    for (const Machining3DPass pass : {Machining3DPass::roughing, Machining3DPass::finishing}) {
        const GivenCutter cutter = passCutter(Machining3DSettings{}, pass);
        for (const OtherCutter& other : otherCutters(cutter.number)) {
            const std::string label = std::string(passName(pass)) + " " + other.change;
            const std::string line = passLine(pass, other.tool, cutter) + hint;
            std::ostringstream output, audit;
            const std::string refusal = thrownMessage(
                [&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, snapshotOf(other.library), output); });
            // The finishing pass is off in the model with its own settings; its record names the key that holds
            // the cutter the library contradicts.
            std::string expected = "Model 3D „domyślny”: " + line;
            const bool shape = other.change == "shape";
            if (pass == Machining3DPass::roughing)
                expected += "\nModel 3D „własny”: " +
                            Model3DMarker::fieldRefusal(Model3DMarker::machining, shape ? "rBall" : "rD",
                                                        shape ? "0" : ncNumber(cutter.diameter),
                                                        passLine(pass, other.tool, cutter));
            EXPECT_EQ(refusal, expected) << label;
            EXPECT_FALSE(std::filesystem::exists(dir / "p.nc")) << label;
            runAuditCam(dir / "p.cb", snapshotOf(other.library), reliefs, audit);
            EXPECT_NE(audit.str().find("BLOKADA | domyślny | " + line + "\n"), std::string::npos) << label << audit.str();
            EXPECT_EQ(audit.str().find("BLOKADA | własny | ") != std::string::npos, pass == Machining3DPass::roughing)
                << label << audit.str();
        }
    }
    std::ostringstream output;
    EXPECT_EQ(runExport3D(dir / "p.cb", dir / "p.nc", reliefs, snapshotOf(ToolLibrary::defaults()), output), 0);
}

// A stored pass under the number of a library tool no end of a pass can be (a drill, a V cutter) is
// refused by the record's tool number key, not by its ball end.
TEST(DefaultPassCutters, AStoredPassUnderTheNumberOfADrillNamesItsToolNumber) {
    test::TempFolder dir;
    ReliefCache reliefs;
    Project project = Project::blank();
    const std::int64_t model = addModel3D(project, reliefs, "stl", "wiercony", passStepModel(), test::stlParams());
    const std::vector<ToolEntry> tools = ToolLibrary::defaults();
    for (const ToolEntry& tool : tools) {
        if (tool.profile == "EndMill" || tool.profile == "BallNose") continue;
        SCOPED_TRACE(tool.name);
        Machining3DSettings settings;
        settings.finishing = false;
        settings.roughTool = static_cast<int>(tool.number);
        setMachining3D(project, settings, model);
        project.setChanged(true);
        project.save(dir / "p.cb");
        std::ostringstream audit;
        runAuditCam(dir / "p.cb", snapshotOf(tools), reliefs, audit);
        const std::string said = "BLOKADA | wiercony | Zapis Quorvane.Machining3D.v1: pole rT ma wartość „" +
                                 std::to_string(tool.number) + "” — obróbka zgrubna: T" + std::to_string(tool.number) +
                                 " w bibliotece narzędzi: ";
        EXPECT_NE(audit.str().find(said), std::string::npos) << audit.str();
    }
}

// A script's surface without machining is machined with the defaults: a default pass the library gives another
// cutter is refused by its tool number option, and the model does not stay.
TEST(DefaultPassCutters, ASurfaceWithoutMachiningTakesNoDefaultPassTheLibraryGivesAnotherCutter) {
    for (const std::string machining : {"", ", machining: {}"}) {
        std::vector<ToolEntry> tools = ToolLibrary::defaults();
        for (ToolEntry& tool : tools)
            if (tool.number == 8) tool.profile = "EndMill";
        Project project = Project::blank();
        ReliefCache reliefs;
        const ScriptRun run = DesignScript::run(
            "try { surface({ width: 4, height: 4, cell: 1, z: () => -1" + machining + " }); print('OK') } catch (e) { "
            "print(e.message) }",
            std::nullopt, project, snapshotOf(tools), reliefs, {});
        ASSERT_FALSE(run.error) << *run.error;
        ASSERT_EQ(run.log.size(), 1u);
        EXPECT_EQ(run.log[0], "surface: opcja „machining.finishTool” = 8 — T8 w bibliotece narzędzi to frez płaski "
                              "„Frez kulisty 3 mm (3D)”, a nie frez kulisty.")
            << machining;
        EXPECT_TRUE(models3D(project).empty()) << machining;
    }
}

}  // namespace
}  // namespace qv
