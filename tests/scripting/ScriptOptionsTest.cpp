// Script options: every key read by name and kind, refused calls that change nothing, and refusals that
// give their true reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "camsetup/VCarveJobs.h"
#include "cli/ExportMode.h"
#include "cli/Machining3DModes.h"
#include "document/NamedErrors.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {
namespace {

using test::runScript;

// The messages a script catches from one call each (on a project with one rectangle and one surface
// model, ids "r" and "m" in the script).
std::vector<std::string> caughtMessages(Project& project, const std::string& call) {
    const ScriptRun run = runScript("const r = rect(0, 0, 10, 10); const m = surface({ width: 4, height: 4, cell: 1, z: () => -1 });"
                                    "try { " + call + " } catch (e) { print(e.message) }",
                                    project);
    EXPECT_FALSE(run.error) << call << ": " << run.error.value_or("");
    return run.log;
}

// A value of the wrong kind, a text outside the choices and a key the function does not read are refused
// with the function's and the option's names, also in a section that is switched off; nothing is stored.
TEST(ScriptOptions, WrongKindsChoicesAndKeysAreRefusedByName) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"machining3d(m, { finishStepOver: 'abc' })", "machining3d: opcja „finishStepOver” musi być liczbą skończoną, a jest \"abc\"."},
        {"machining3d(m, { finishStepOver: '0.001' })", "machining3d: opcja „finishStepOver” musi być liczbą skończoną, a jest \"0.001\"."},
        {"machining3d(m, { finishStepOver: null })", "machining3d: opcja „finishStepOver” musi być liczbą skończoną, a jest null."},
        {"machining3d(m, { roughDiameter: true })", "machining3d: opcja „roughDiameter” musi być liczbą skończoną, a jest true."},
        {"machining3d(m, { direction: 'Z' })", "machining3d: opcja „direction” musi być jedną z: X | Y | XY, a jest \"Z\"."},
        {"machining3d(m, { rest: false, restDiameter: NaN })", "machining3d: opcja „restDiameter” musi być liczbą skończoną, a jest NaN."},
        {"machining3d(m, { finish: 1 })", "machining3d: opcja „finish” musi być wartością true albo false, a jest 1."},
        {"machining3d(m, { finishTool: 77 })", "machining3d: brak narzędzia T77 w bibliotece (opcja „finishTool”)."},
        {"machining3d(m, { stepover: 1 })",
         "machining3d: nieznana opcja „stepover”; ta funkcja zna: roughTool, finishTool, restTool, rough, roughDiameter, "
         "stepDown, roughStepOver, allowance, ramp, finish, finishDiameter, finishBall, finishStepOver, direction, rest, "
         "restDiameter, restStepOver, restStepDown, clearance, inside."},
        {"mirror(r, { axis: 'z' })", "mirror: opcja „axis” musi być jedną z: x | y, a jest \"z\"."},
        {"rect(0, 0, 4, 4, { radius: 1 })", "rect: nieznana opcja „radius”; ta funkcja zna: r."},
        {"operation('pocket', r, { tool: 1.5 })", "operation: opcja „tool” musi być numerem narzędzia (liczbą całkowitą), a jest 1.5."},
        {"extrude(r, 5)", "extrude: opcje muszą być obiektem { nazwa: wartość }, a są 5."},
        {"surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { finishStepOver: Infinity } })",
         "surface: opcja „machining.finishStepOver” musi być liczbą skończoną, a jest Infinity."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(caughtMessages(project, c.call), std::vector<std::string>{c.message}) << c.call;
        ASSERT_EQ(models3D(project).size(), 1u) << c.call;
        EXPECT_EQ(machining3D(project, models3D(project)[0].id), Machining3DSettings{}) << c.call;
        EXPECT_EQ(project.shapes().size(), 1u) << c.call;
    }
}

// A call that is refused part-way leaves the project as it was before the call: the extrusion whose
// operation is refused, the surface whose machining is refused.
TEST(ScriptOptions, ARefusedCallChangesNothing) {
    for (const char* call : {"extrude([r], { kind: 'cut', depth: 0.0029999, tool: 2 })",
                             "surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { rough: false, finish: false } })",
                             "operation('profile', r, { depth: 3, tool: 2, tabHeight: 3 })"}) {
        Project after = Project::blank();
        const std::vector<std::string> log = caughtMessages(after, call);
        ASSERT_EQ(log.size(), 1u) << call;
        EXPECT_TRUE(extrudes(after).empty()) << call;
        EXPECT_TRUE(after.operations().empty()) << call;
        EXPECT_EQ(models3D(after).size(), 1u) << call;
        EXPECT_EQ(after.shapes().size(), 1u) << call;
    }
}

// Refusals name the value, the limit it breaks and what to change.
TEST(ScriptOptions, RefusalsGiveTheirTrueReason) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"surface({ width: 2, height: 4, cell: 2, z: () => -1 })",
         "surface: cell 2 mm nie mieści się dwa razy w width 2 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej 1 mm."},
        {"surface({ width: 4, height: 2, cell: 3, z: () => -1 })",
         "surface: cell 3 mm nie mieści się dwa razy w width 4 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej 2 mm."},
        {"surface({ width: 10, height: 1, cell: 2, z: () => -1 })",
         "surface: cell 2 mm nie mieści się dwa razy w height 1 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej 0.5 mm."},
        {"surface({ width: 1, height: 1, cell: 0.0001, z: () => -1 })",
         "surface: siatka punktów 10000 × 10000 przekracza 4 000 000 punktów; zwiększ cell z 0.0001 mm do co najmniej 0.0005 mm."},
        {"surface({ width: 0.006, height: 0.006, cell: 0.002, z: () => -1 })",
         "surface: cell 0.002 mm jest mniejszy niż najmniejszy krok, jaki zapisuje G-code (0.003 mm); zwiększ cell."},
        {"offset(r, 5e6)", "Odsunięcie 5000000 mm przekracza granicę ±100 000 mm; podaj mniejsze odsunięcie."},
        {"scale(r, 1e6)", "Skala 1000000 przekracza granicę: jej wartość bezwzględna musi być mniejsza niż 1 000 000; podaj mniejszą skalę."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(caughtMessages(project, c.call), std::vector<std::string>{c.message}) << c.call;
    }
}

// One call of each script function that takes an option object, OPTS standing for the object. The calls
// run after `r` (a 10 × 10 rectangle) and `m` (a surface model) were made.
struct FunctionCall {
    std::string_view function;
    std::string call;
};
const FunctionCall kCalls[] = {
    {"rect", "rect(0, 0, 10, 10, OPTS)"},
    {"polyline", "polyline([[0, 0], [10, 0], [10, 10]], OPTS)"},
    {"regularPolygon", "regularPolygon(5, 5, 3, 6, OPTS)"},
    {"text", "text('A', OPTS)"},
    {"rotate", "rotate(r, 30, OPTS)"},
    {"scale", "scale(r, 2, OPTS)"},
    {"mirror", "mirror(r, OPTS)"},
    {"stock", "stock(OPTS)"},
    {"extrude", "extrude(r, OPTS)"},
    {"operation", "operation('profile', r, OPTS)"},
    {"vcarve", "vcarve(r, OPTS)"},
    {"surface", "surface(Object.assign({ width: 20, height: 20, cell: 2, z: () => -1 }, OPTS))"},
    {"machining3d", "machining3d(m, OPTS)"},
};

// The values every key is set to, and which kinds take each as given.
struct HostileValue {
    const char* script;
    std::vector<OptionKind> takenBy;
};
const HostileValue kValues[] = {
    {"NaN", {}},
    {"Infinity", {}},
    {"-Infinity", {}},
    {"'abc'", {OptionKind::text}},
    {"''", {OptionKind::text}},
    {"null", {}},
    {"true", {OptionKind::flag}},
    {"'5'", {OptionKind::text}},
};

// What a project holds, counted; a refused call leaves every count as it was.
std::string holdings(Project& project) {
    std::string out = "shapes " + std::to_string(project.shapes().size()) + ", extrusions " +
                      std::to_string(extrudes(project).size()) + ", operations " +
                      std::to_string(project.operations().size()) + ", V-carve " +
                      std::to_string(vcarveJobs(project).size()) + ", models " + std::to_string(models3D(project).size());
    const StockSetup stock = stockSetup(project, unsetStockThickness);
    out += ", stock " + ncNumber(stock.thickness) + "/" + ncNumber(stock.margin);
    for (const ReliefModel& model : models3D(project))
        out += machining3D(project, model.id) == Machining3DSettings{} ? ", default 3D" : ", own 3D";
    return out;
}

// The project saved, read back by the program's reader and exported as the command line does: the 3D
// programs of its models and, when it has any, the 2D operations and V-carve jobs.
void savedProjectLoadsAndExports(Project& project, const std::string& what) {
    test::TempFolder dir;
    project.save(dir / "p.cb");
    ReliefCache reliefs;
    std::ostringstream output;
    EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, output); }), "") << what;
    Project loaded = loadProjectFile(dir / "p.cb");
    if (!loaded.operations().empty() || !vcarveJobs(loaded).empty()) {
        EXPECT_EQ(test::thrownMessage([&] { exportProject(loaded, sampleRun()); }), "") << what;
    }
}

// Every key every function reads (from the functions' own key lists), set to each hostile value: the value
// is used exactly as given (the call goes through, the saved project loads and exports) or refused naming
// the function and the key, and then the call changed nothing (the project is the one before the call,
// which loads and exports). Nested option objects (the surface's
// machining) are checked key by key too.
TEST(ScriptOptions, EveryKeyOfEveryFunctionIsUsedAsGivenOrRefusedByName) {
    // The surface is wide enough for the default tools to stay inside it.
    const std::string setup = "const r = rect(0, 0, 10, 10); const m = surface({ width: 20, height: 20, cell: 2, z: () => -1 });";
    Project base = Project::blank();
    ASSERT_FALSE(runScript(setup, base).error);
    const std::string before = holdings(base);
    savedProjectLoadsAndExports(base, "the project before the calls");
    size_t checked = 0;
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions()) {
        const auto call = std::find_if(std::begin(kCalls), std::end(kCalls), [&](const FunctionCall& c) { return c.function == spec.function; });
        ASSERT_NE(call, std::end(kCalls)) << spec.function << " has no call in the table";
        // Each key as a path of keys: a nested option object's keys after its own.
        std::vector<std::pair<std::vector<std::string>, OptionKind>> keys;
        for (const ScriptOption& option : spec.options) {
            keys.push_back({{std::string(option.key)}, option.kind});
            if (option.kind == OptionKind::options)
                for (const ScriptOption& inner : scriptOptionsOf(option.choices.at(0)).options)
                    keys.push_back({{std::string(option.key), std::string(inner.key)}, inner.kind});
        }
        for (const auto& [path, kind] : keys) {
            std::string name;
            for (const std::string& key : path) name += (name.empty() ? "" : ".") + key;
            for (const HostileValue& value : kValues) {
                std::string object = value.script;
                for (auto key = path.rbegin(); key != path.rend(); ++key) object = "{ " + *key + ": " + object + " }";
                std::string script = call->call;
                script.replace(script.find("OPTS"), 4, object);
                const std::string what = script;
                Project project = Project::blank();
                const ScriptRun run = runScript(setup + "try { " + script + " } catch (e) { print(e.message) }", project);
                ASSERT_FALSE(run.error) << what << ": " << *run.error;
                // A font names one the system has: none of the texts here does.
                const bool font = spec.function == "text" && name == "font";
                const bool taken = !font && std::find(value.takenBy.begin(), value.takenBy.end(), kind) != value.takenBy.end();
                if (taken) {
                    EXPECT_EQ(run.log, std::vector<std::string>{}) << what;
                    // A name is stored as given.
                    if (path.back() == "name" && std::string_view(value.script) == "'abc'") {
                        EXPECT_NE(project.data().find("abc"), std::string::npos) << what;
                    }
                } else {
                    ASSERT_EQ(run.log.size(), 1u) << what;
                    EXPECT_TRUE(run.log[0].starts_with(std::string(spec.function) + ": ")) << what << " → " << run.log[0];
                    EXPECT_NE(run.log[0].find("„" + name + "”"), std::string::npos) << what << " → " << run.log[0];
                    // Nothing changed: the project is the one exported below.
                    EXPECT_EQ(holdings(project), before) << what;
                    ++checked;
                    continue;
                }
                savedProjectLoadsAndExports(project, what);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 8u * 80);
}

// The table above holds no call for a function that takes no options.
TEST(ScriptOptions, TheTableCallsOnlyFunctionsThatTakeOptions) {
    for (const FunctionCall& call : kCalls) EXPECT_TRUE(takesOptions(call.function)) << call.function;
}

}  // namespace
}  // namespace qv
