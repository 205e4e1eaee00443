// The built-in self-test of project scripts.
#include "scripting/selftest/ScriptSelfTest.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camsetup/VCarveJobs.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "scripting/DesignScript.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Runs small scripts on projects held in memory and compares the shapes, operations, log and
// errors they leave with values worked out by hand. Two scripts carry most of the load: the first
// is run twice on one project to show that ids are stable, the second is run, saved, loaded and
// run again. Each run goes through runScript, and all share one relief cache. The checks depend on
// the literals in the scripts, so a changed size, depth or order of calls needs new expected
// values below.
const std::string kFirstScript =
    "// komentarz z -- w środku\n"
    "const a = rect(0, 0, 40, 20, { r: 5 });\n"
    "circle(10, 10, 6);\n"
    "slot(0, 30, 20, 30, 4);\n"
    "const t = text(\"Ab\", { height: 8, x: 50, y: 0 });\n"
    "print(\"id\", a, t.length);\n";

// The two extrusions name a tool and so make an operation each; with the pocket that gives the
// three operations expected later, V-carving being counted apart. The surface has 20 / 0.5 = 40
// columns and 10 / 0.5 = 20 rows, and its slope starts above 0 on purpose, to exercise clipping.
const std::string kSecondScript =
    "stock({ thickness: 10, margin: 3 });\n"
    "extrude(rect(0, 0, 60, 40, { r: 3 }), { kind: \"outline\", tool: 2 });\n"
    "extrude([circle(10, 10, 5), circle(50, 10, 5)], { kind: \"through\", tool: 1 });\n"
    "operation(\"pocket\", rect(20, 15, 20, 10), { depth: 2, tool: 1, name: \"Kieszeń skryptu\" });\n"
    "vcarve(text(\"V\", { height: 10, x: 25, y: 25 }), { tool: 5, maxDepth: 2 });\n"
    "const m = surface({ name: \"Klin\", x: 0, y: 50, width: 20, height: 10, cell: 0.5,\n"
    "  z: (u, v) => -u / 10 + 0.5, machining: { finishStepOver: 0.4, direction: \"Y\" } });\n"
    "print(\"model\", m);\n";

// No script path is passed. A script's failure is read from the error field of the result, which
// the callers check.
ScriptRun runScript(const std::string& source, Project& project, ReliefCache& reliefs) {
    return DesignScript::run(source, std::nullopt, project, sampleTools(), reliefs);
}

// A missing shape gives -1, which no real area can match, so the comparison fails instead of
// reading a null pointer. The absolute value makes the direction of the outline irrelevant.
double shapeArea(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape ? std::fabs(Geometry::area(Geometry::source(*shape))) : -1;
}

std::string errorText(const ScriptRun& run) { return run.error.value_or(""); }

// No error at all counts as false, so a script that should have been refused but ran fails its
// check.
bool errorContains(const std::optional<std::string>& error, std::string_view part) {
    return error && error->find(part) != std::string::npos;
}

// Example checks: every ".js" file of the folder's "Skrypty" subfolder, by name.
void runExamples(SuiteChecks& checks, const std::filesystem::path& fixtureDir, ReliefCache& reliefs) {
    std::vector<std::filesystem::path> files;
    // With the error code, a folder that cannot be opened is reported here instead of thrown; the
    // examples are then passed over without a failed check.
    std::error_code ec;
    std::filesystem::directory_iterator entries(fixtureDir / "Skrypty", ec);
    if (ec) return;
    for (const auto& entry : entries)
        if (entry.path().extension() == ".js") files.push_back(entry.path());
    // Directory order is unspecified, so sorting keeps the order of the checks the same from run
    // to run.
    std::sort(files.begin(), files.end(),
              [](const auto& l, const auto& r) { return l.filename().string() < r.filename().string(); });
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        // The file name picks the project: one containing "vorel" runs on the sample project, any
        // other on a blank one. Each file gets a project of its own, so examples cannot affect one
        // another.
        const bool onSample = name.find("vorel") != std::string::npos;
        Project project = onSample ? Project(Project::readFile(fixtureDir / scriptSampleProject)) : Project::blank();
        const ScriptRun run = runScript(DesignScript::readScriptFile(file), project, reliefs);
        checks.check(!run.error, "example " + name + " runs (" + errorText(run) + ") — " + run.output.summary());
        // The G-code is thrown away; what counts is that generating it raises no exception. On the
        // sample project this is left out, since its operations need not come from the script.
        if (!onSample)
            for (const Operation& operation : project.operations()) (void)Mach3::generate(project, operation, sampleRun());
        for (const ReliefModel& model : models3D(project)) (void)reliefs.relief(model);
    }
}

}  // namespace

// Returns what the check collector reports as passed. The blocks build on one another: p1 keeps
// its shapes for the re-run, and p3 is loaded from the data p2 ends with. The example scripts run
// only when a folder is given.
std::int64_t runScriptTests(const std::optional<std::filesystem::path>& fixtureDir) {
    SuiteChecks checks("Skrypty", "Skrypty: ");
    ReliefCache reliefs;

    Project p1 = Project::blank();
    const ScriptRun first = runScript(kFirstScript, p1, reliefs);
    // The default font's stand-in is named before the script's own line.
    checks.check(!first.error && !first.log.empty() && first.log.back().starts_with("id "),
                 "script runs and prints (" + errorText(first) + ")");
    // Ids stand in the order of the calls: 0 is the rectangle, 1 the circle, 2 the slot, and the
    // letter rings follow. The reference points into first, which the re-run leaves alone, so it
    // still holds the old ids for comparison.
    const std::vector<std::string>& made = first.output.shapes;
    // An index past the end gives an empty id instead of reading outside the list, so a script
    // that stopped early shows up as failed checks.
    auto madeID = [&](size_t i) { return i < made.size() ? made[i] : std::string(); };
    // 40 × 20 = 800, less the four corners cut by radius 5: (4 - π) × 25 = 21.46, which leaves
    // 778.54.
    checks.check(std::fabs(shapeArea(p1, madeID(0)) - 778.5398163397448) < 0.05, "rounded rectangle has exact arc corners");
    // The centres are 20 apart and the width is 4: 20 × 4 = 80 plus a full circle of radius 2,
    // 12.566, gives 92.566.
    checks.check(std::fabs(shapeArea(p1, madeID(2)) - 92.56637061435917) < 0.05, "slot = rectangle + two half circles");
    // Use this pointer only before the re-run below, which replaces the shapes of p1.
    const Shape* rectangle = p1.shape(madeID(0));
    checks.check(rectangle && attr(rectangle->layer(), "name") == "Skrypt" && made.size() > 4,
                 "objects go to the Skrypt layer");

    CAMSettings settings;
    settings.diameter = 3;
    settings.tool = 1;
    const std::string circleID = madeID(1);
    // The operation refers to the circle by id alone, so it keeps its geometry through a re-run
    // only if the new circle gets the same id. Its name is kept to find it again afterwards.
    const std::string handMade = createOperation(p1, "profile", {circleID}, settings, false, sampleTools()).name();
    const ScriptRun again = runScript(kFirstScript, p1, reliefs);
    // Equal ids show that numbering starts over; the equal shape count shows that the old objects
    // were removed and not joined by new ones.
    checks.check(!again.error && again.output.shapes == made && p1.shapes().size() == made.size(),
                 "re-run replaces objects with the same ids");
    const auto kept = std::find_if(p1.operations().begin(), p1.operations().end(),
                                   [&](const Operation& o) { return o.name() == handMade; });
    checks.check(kept != p1.operations().end() && kept->refs() == std::vector<std::string>{circleID},
                 "hand-made operation keeps its geometry");

    Project p2 = Project::blank();
    const ScriptRun second = runScript(kSecondScript, p2, reliefs);
    checks.check(!second.error && second.output.extrudes.size() == 2 && second.output.vcarve.size() == 1 &&
                     second.output.models.size() == 1 && second.output.operations == 3,
                 "extrudes, operation, V-carving and surface made (" + errorText(second) + ")");
    const auto pocket = std::find_if(p2.operations().begin(), p2.operations().end(),
                                     [](const Operation& o) { return o.name() == "Kieszeń skryptu"; });
    // The script gives the depth as a positive 2, and the operation stores it as a Z below the
    // stock's top, hence "-2".
    checks.check(p2.operations().size() == 3 && pocket != p2.operations().end() &&
                     text(pocket->node(), "TargetDepth") == "-2",
                 "operation from the tool library at the given depth");
    const std::vector<ReliefModel> models = models3D(p2);
    // Later lines read models.front(), which is undefined on an empty list, so a missing surface
    // ends the whole test here instead of failing one check.
    if (models.empty()) throw CAMError("Skrypty: surface heights exact; z > 0 clipped to the top");
    const auto relief = reliefs.relief(models.front());
    // Heights are taken at cell centres. The last column has u = 19.75, so z = -1.975 + 0.5 =
    // -1.475, the lowest point. The first has u = 0.25 and z = 0.475, which is clipped to 0, the
    // highest.
    checks.check(models.front().kind == "grid" && std::fabs(relief->lowest() + 1.475) < 0.01 &&
                     std::fabs(relief->highest()) < 1e-6 && relief->nx == 40 && relief->ny == 20,
                 "surface heights exact; z > 0 clipped to the top");
    // The columns from u = 0.25 to 4.75 lie above 0, so this run must mention clipping; the text
    // searched for is part of the Polish message.
    checks.check(std::any_of(second.log.begin(), second.log.end(),
                             [](const std::string& line) { return line.find("przycięte") != std::string::npos; }),
                 "clipping reported in the log");
    const Machining3DSettings machining = machining3D(p2, models.front().id);
    checks.check(machining.direction == "Y" && std::fabs(machining.finishStepOver - 0.4) < 1e-9,
                 "surface machining settings applied");
    for (const Operation& operation : p2.operations()) (void)Mach3::generate(p2, operation, sampleRun());
    // Reached only when no generation above threw, so the constant true records that all of them
    // succeeded.
    checks.check(true, "all script operations generate G-code");

    // Building a project from the data of p2 stands for saving and loading, so the script and its
    // output must come back from the document's comments alone.
    Project p3(p2.data());
    const auto storedScript = DesignScript::stored(p3);
    checks.check(storedScript && storedScript->source == kSecondScript &&
                     DesignScript::lastOutput(p3).models == second.output.models,
                 "script and its output survive save/load");
    const ScriptRun third = runScript(kSecondScript, p3, reliefs);
    // The counts equal those of the first run on p2; objects left over from before loading would
    // double them.
    checks.check(!third.error && extrudes(p3).size() == 2 && p3.operations().size() == 3 && vcarveJobs(p3).size() == 1 &&
                     models3D(p3).size() == 1,
                 "re-run after loading does not duplicate anything");

    Project p4 = Project::blank();
    const std::string square = p4.addRect(V(0, 0), 10, 10);
    // For the 10 × 10 square the centre is 5 from every side, and (-2, 5) lies 2 outside the left
    // one, hence negative. The lower edge is at y = 0, and the square is the one shape in its
    // layer.
    const ScriptRun outline = runScript(
        "const o = outline(\"" + square + "\");\n"
        "print(o.length, polyDistance(o, 5, 5).toFixed(3), polyDistance(o, -2, 5).toFixed(3), lowestY(o, 3),\n"
        "  layerShapes(\"VorelCAM\").length, insidePolygon(o, 5, 5));\n",
        p4, reliefs);
    const std::string outlineLine = !outline.log.empty() ? outline.log.front() : errorText(outline);
    checks.check(!outline.error && !outline.log.empty() && outline.log.front() == "4 5.000 -2.000 0 1 true",
                 "outline, polyDistance, lowestY, layerShapes (" + outlineLine + ")");

    Project p5 = Project::blank();
    // The expected line is 1, the script's own first line, so the library's lines must not be
    // counted in.
    checks.check(errorContains(runScript("const x = ;", p5, reliefs).error, "Linia 1"), "syntax error with line number");
    Project p6 = Project::blank();
    const ScriptRun negative = runScript("rect(0, 0, -5, 5);", p6, reliefs);
    checks.check(errorContains(negative.error, "dodatnie"), "API error reported (" + errorText(negative) + ")");
    Project p7 = Project::blank();
    // The sample tools have no number 999, and the message must name the tool asked for.
    checks.check(errorContains(runScript("operation(\"profile\", rect(0,0,5,5), { tool: 999 });", p7, reliefs).error, "T999"),
                 "missing library tool reported");

    if (fixtureDir) runExamples(checks, *fixtureDir, reliefs);
    return checks.passed();
}

}  // namespace qv
