// Tool 0 changes no tool: a program for it is cut by the cutter the program before it leaves in the spindle.
// Every pair of programs (2D operations, V-carve jobs, 3D passes) where a program for tool 0 follows another
// cutter is refused by the script call that would make it, blocked by the audit and refused by both exports;
// tool 0 first, and tool 0 after its own cutter, still pass.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/OperationCutter.h"
#include "camsetup/VCarveJob.h"
#include "camsetup/VCarveJobs.h"
#include "cli/AuditMode.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ThreeDTestSupport.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolEntry.h"

namespace qv {
namespace {

using test::runQuorvane;
using test::thrownMessage;

// The refusal of the program `t0` after `before`, the cutters as written.
std::string reason(const std::string& t0, const std::string& before, int number, const std::string& leftCutter,
                   const std::string& ownCutter) {
    return "T0 nie zmienia narzędzia, więc „" + t0 + "” tnie frezem, który zostawia „" + before + "” (T" +
           std::to_string(number) + ": " + leftCutter + "), a jego ścieżki policzono dla innego frezu (T0: " + ownCutter +
           "). Nadaj temu frezowi własny numer narzędzia.";
}

// The same for 3D passes, each named by its pass and model ("obróbka zgrubna modelu „Misa”").
std::string passReason(const std::string& t0, const std::string& before, int number, const std::string& leftCutter,
                       const std::string& ownCutter) {
    return "T0 nie zmienia narzędzia, więc " + t0 + " tnie frezem, który zostawia " + before + " (T" +
           std::to_string(number) + ": " + leftCutter + "), a jej ścieżki policzono dla innego frezu (T0: " + ownCutter +
           "). Nadaj temu frezowi własny numer narzędzia.";
}

// Adds a profile of a rectangle at x with the cutter, named.
void profile(Project& project, const std::string& name, int tool, double diameter, double x) {
    const std::string rect = project.addRect(V(x, 0), 20, 20);
    CAMSettings settings;
    settings.tool = tool;
    settings.diameter = diameter;
    const Operation made = createOperation(project, "profile", {rect}, settings, false, sampleTools());
    setText(ensure(made.node(), "Name"), name);
}

// Adds a V-carve job of a triangle at x with the V bit, named.
void job(Project& project, const std::string& name, int tool, double angle, double diameter, double x) {
    VCarveJob job;
    job.name = name;
    job.ids = {project.addPolyline({V(x, 0), V(x + 6, 12), V(x + 12, 0)}, true)};
    job.settings.tool = tool;
    job.settings.angle = angle;
    job.settings.diameter = diameter;
    saveVCarveJob(project, job);
}

// Adds a bowl at x (test::addBowl) machined with the settings, named.
void model(Project& project, const std::string& name, const Machining3DSettings& settings, double x) {
    setMachining3D(project, settings, test::addBowl(project, name, x, 40));
}

struct Pair {
    const char* what;
    std::function<void(Project&)> make;
    std::string blocked;  // the blocked program's name, empty when the pair passes
    std::string reason;   // its refusal
    bool threeD = false;
    // The stored record and key the refusal names ("Quorvane.VCarve.v1: pole tool"), where a record holds the
    // tool number.
    std::string record = {};
};

std::vector<Pair> pairs() {
    Machining3DSettings ballAfterFlat;  // roughing T2 Ø6 flat, then finishing with tool 0 and a Ø2 ball
    ballAfterFlat.finishTool = 0;
    ballAfterFlat.finishDiameter = 2;
    ballAfterFlat.finishStepOver = 0.2;
    Machining3DSettings zeroFirst;  // roughing with tool 0 and Ø6 flat, then the library's T8 ball
    zeroFirst.roughTool = 0;
    Machining3DSettings sameFlat;  // finishing with tool 0 and the roughing cutter
    sameFlat.finishTool = 0;
    sameFlat.finishDiameter = 6;
    sameFlat.finishBall = false;
    sameFlat.finishStepOver = 2;
    return {
        {"a profile after a profile of another diameter",
         [](Project& p) { profile(p, "Pierwszy", 1, 3, 0), profile(p, "Drugi", 0, 6, 30); }, "Drugi",
         reason("Drugi", "Pierwszy", 1, "Ø3 mm", "Ø6 mm")},
        {"a job after a profile", [](Project& p) { profile(p, "Pierwszy", 1, 3, 0), job(p, "Znak", 0, 90, 6, 30); },
         "Znak", reason("Znak", "Pierwszy", 1, "Ø3 mm", "Ø6 mm"), false, "Quorvane.VCarve.v1: pole tool"},
        {"a job after a profile of the same diameter and another shape",
         [](Project& p) { profile(p, "Pierwszy", 2, 6, 0), job(p, "Znak", 0, 90, 6, 30); }, "Znak",
         reason("Znak", "Pierwszy", 2, "frez płaski Ø6 mm", "frez V 90° Ø6 mm"), false, "Quorvane.VCarve.v1: pole tool"},
        {"a job after a job of another angle",
         [](Project& p) { job(p, "Znak", 6, 30, 3.175, 0), job(p, "Drugi znak", 0, 60, 3.175, 30); }, "Drugi znak",
         reason("Drugi znak", "Znak", 6, "frez V 30° Ø3.175 mm", "frez V 60° Ø3.175 mm"), false,
         "Quorvane.VCarve.v1: pole tool"},
        {"a finishing pass after the roughing pass", [=](Project& p) { model(p, "Misa", ballAfterFlat, 0); },
         "Misa — obróbka wykańczająca", passReason("obróbka wykańczająca modelu „Misa”", "obróbka zgrubna modelu „Misa”", 2, "Ø6 mm", "Ø2 mm"),
         true, "Quorvane.Machining3D.v1: pole fT"},
        {"a model's first pass after the last pass of the model before",
         [=](Project& p) { model(p, "Misa", Machining3DSettings{}, 0), model(p, "Druga", zeroFirst, 30); },
         "Druga — obróbka zgrubna", passReason("obróbka zgrubna modelu „Druga”", "obróbka wykańczająca modelu „Misa”", 8, "Ø3 mm", "Ø6 mm"),
         true, "Quorvane.Machining3D.v1: pole rT"},
        {"tool 0 after its own cutter",
         [](Project& p) { profile(p, "Pierwszy", 1, 3, 0), profile(p, "Drugi", 0, 3, 30), job(p, "Znak", 5, 90, 6, 60); },
         "", ""},
        {"tool 0 first", [](Project& p) { profile(p, "Pierwszy", 0, 6, 0), profile(p, "Drugi", 2, 6, 30); }, "", ""},
        {"a job for tool 0 first", [](Project& p) { job(p, "Znak", 0, 90, 6, 0), job(p, "Drugi znak", 5, 90, 6, 30); },
         "", ""},
        {"a pass after its own cutter", [=](Project& p) { model(p, "Misa", sameFlat, 0); }, "", "", true},
        {"a first pass for tool 0", [=](Project& p) { model(p, "Misa", zeroFirst, 0); }, "", "", true},
    };
}

// The audit's lines that block the pair's program for tool 0: by its name and reason, and where a record
// holds its tool number, by that record, its key and value ("Zapis <record> ma wartość „0” — <reason> …").
size_t blockingLine(const std::string& audit, const Pair& pair) {
    const std::string start = "\nBLOKADA | " + pair.blocked + " | ";
    const std::string reason = pair.record.empty() ? pair.reason
                                                   : "Zapis " + pair.record + " ma wartość „0” — " + pair.reason +
                                                         " Popraw lub usuń ten zapis w pliku projektu.";
    size_t count = 0;
    for (size_t at = audit.find(start); at != std::string::npos; at = audit.find(start, at + 1))
        count += audit.compare(at + start.size(), reason.size() + 1, reason + "\n") == 0;
    return count;
}

// The hand-made projects of every pair: the audit blocks the program for tool 0 after another cutter by its
// name and reason, and the export of its kind refuses it; the pairs that pass are audited without a block
// and written.
TEST(KeptCutter, TheAuditBlocksAndTheExportsRefuseToolZeroAfterAnotherCutter) {
    for (const Pair& pair : pairs()) {
        SCOPED_TRACE(pair.what);
        Project project = Project::blank();
        pair.make(project);
        ReliefCache reliefs;
        std::ostringstream audit;
        auditProject(project, sampleRun(), reliefs, audit);
        if (!pair.blocked.empty()) {
            EXPECT_EQ(blockingLine(audit.str(), pair), 1u) << audit.str();
            const std::string refused = pair.threeD ? thrownMessage([&] { export3D(project, reliefs, sampleTools()); })
                                                    : thrownMessage([&] { exportProject(project, sampleRun()); });
            EXPECT_NE(refused.find(pair.reason), std::string::npos) << refused;
        } else {
            EXPECT_EQ(audit.str().find("BLOKADA"), std::string::npos) << audit.str();
            if (pair.threeD) EXPECT_NO_THROW(export3D(project, reliefs, sampleTools()));
            else EXPECT_NO_THROW(exportProject(project, sampleRun()));
        }
    }
}

// The same from the command line on the saved project: the export writes nothing and ends with status 1.
TEST(KeptCutter, TheCommandLineRefusesAndWritesNothing) {
    const test::TempFolder folder;
    // A 2D pair and a 3D pair.
    const std::vector<Pair> all = pairs();
    for (const size_t index : {0, 4}) {
        const Pair& pair = all.at(index);
        SCOPED_TRACE(pair.what);
        Project project = Project::blank();
        pair.make(project);
        project.save(folder / "p.cb");
        const auto audit = runQuorvane("--audit-cam '" + (folder / "p.cb").string() + "'");
        EXPECT_EQ(audit.status, 0);
        EXPECT_EQ(blockingLine(audit.out, pair), 1u) << audit.out;
        const auto exported = runQuorvane((pair.threeD ? "--export-3d '" : "--export-nc '") + (folder / "p.cb").string() +
                                          "' '" + (folder / "p.nc").string() + "'");
        EXPECT_EQ(exported.status, 1) << exported.out;
        EXPECT_NE(exported.out.find(pair.reason), std::string::npos) << exported.out;
        EXPECT_FALSE(std::filesystem::exists(folder / "p.nc"));
    }
}

// Script calls: the call that would make a program for tool 0 after another cutter, or put another cutter
// before a program for tool 0, is refused naming its key and keeps nothing; tool 0 first and after its own
// cutter are taken.
TEST(KeptCutter, ScriptCallsAreRefusedNamingTheKey) {
    const std::string profile = "operation('profile', rect(0, 0, 20, 20), { tool: 1, name: 'Pierwszy' });\n";
    const std::string bowl = "const m = surface({ name: 'Misa', x: 0, y: 40, width: 20, height: 20, cell: 1, "
                             "z: (u, v) => -2 - ((u - 10) * (u - 10) + (v - 10) * (v - 10)) / 100 });\n";
    const struct {
        std::string script;
        std::string refusal;  // empty: taken
    } cases[] = {
        {profile + "operation('profile', rect(30, 0, 20, 20), { tool: 0, diameter: 6, name: 'Drugi' });",
         "operation: opcja „tool” = 0 — " + reason("Drugi", "Pierwszy", 1, "Ø3 mm", "Ø6 mm")},
        {profile + "vcarve(rect(30, 0, 10, 10), { tool: 0, angle: 90, diameter: 6, name: 'Znak' });",
         "vcarve: opcja „tool” = 0 — " + reason("Znak", "Pierwszy", 1, "Ø3 mm", "Ø6 mm")},
        {"vcarve(rect(30, 0, 10, 10), { tool: 0, angle: 90, diameter: 6, name: 'Znak' });\n" + profile,
         "operation: opcja „tool” = 1 — " + reason("Znak", "Pierwszy", 1, "Ø3 mm", "Ø6 mm")},
        {bowl + "machining3d(m, { roughTool: 2, finishTool: 0, finishDiameter: 2, finishStepOver: 0.2 });",
         "machining3d: opcja „finishTool” = 0 — " +
             passReason("obróbka wykańczająca modelu „Misa”", "obróbka zgrubna modelu „Misa”", 2, "Ø6 mm", "Ø2 mm")},
        {"surface({ name: 'Misa', x: 0, y: 40, width: 20, height: 20, cell: 1, z: (u, v) => -3, machining: "
         "{ finishTool: 0, finishDiameter: 2, finishStepOver: 0.2 } });",
         "surface: opcja „machining.finishTool” = 0 — " +
             passReason("obróbka wykańczająca modelu „Misa”", "obróbka zgrubna modelu „Misa”", 2, "Ø6 mm", "Ø2 mm")},
        {profile + "operation('profile', rect(30, 0, 20, 20), { tool: 0, diameter: 3, name: 'Drugi' });", ""},
        {"operation('profile', rect(30, 0, 20, 20), { tool: 0, diameter: 6 });\n" + profile, ""},
        {bowl + "machining3d(m, { roughTool: 0, roughDiameter: 6 });", ""},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        const ScriptRun run = test::runScript(c.script, project);
        if (c.refusal.empty()) {
            EXPECT_FALSE(run.error) << c.script << "\n" << *run.error;
            continue;
        }
        ASSERT_TRUE(run.error) << c.script;
        EXPECT_NE(run.error->find(c.refusal), std::string::npos) << *run.error;
    }
}

// The commands that give a stored operation its cutter: an edit of its tool number and a library tool
// applied to it. Tool 0 after another cutter is refused and changes nothing; after its own cutter it is taken.
TEST(KeptCutter, AnOperationGivenToolZeroAfterAnotherCutterIsRefused) {
    Project project = Project::blank();
    profile(project, "Pierwszy", 1, 3, 0);
    profile(project, "Drugi", 2, 6, 30);
    EXPECT_FALSE(operationCutterRefusal(project, project.operations().at(1), sampleTools()));
    const std::string before = project.data();
    const ToolEntry zero{0, "Frez 6 mm bez numeru", "EndMill", 6, std::nullopt, 2, 1200, 300, 24000, 2, 0.45, ""};
    EXPECT_EQ(thrownMessage([&] { applyTool(project, zero, project.operations().at(1)); }),
              "Operacja Drugi: " + reason("Drugi", "Pierwszy", 1, "Ø3 mm", "Ø6 mm"));
    EXPECT_EQ(project.data(), before);
    ToolEntry three = zero;
    three.diameter = 3;
    EXPECT_NO_THROW(applyTool(project, three, project.operations().at(1)));
    setText(ensure(project.operations().at(1).node(), "ToolDiameter"), "6");
    EXPECT_EQ(operationCutterRefusal(project, project.operations().at(1), sampleTools()),
              reason("Drugi", "Pierwszy", 1, "Ø3 mm", "Ø6 mm"));
}

}  // namespace
}  // namespace qv
