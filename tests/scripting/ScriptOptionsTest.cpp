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
#include "document/Xml.h"
#include "scripting/ScriptCallTable.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Machining3DSettings.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {
namespace {

using test::FunctionCall;
using test::holdings;
using test::kCalls;
using test::KeyPath;
using test::keyPaths;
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

// A refusal shows a number of at most 9 digits as the script language itself prints it, exponent and all.
TEST(ScriptOptions, NumbersAreShownAsTheScriptPrintsThem) {
    const std::vector<std::string> written = {"1e-7", "2.5e-10", "-3e-8", "1.25e-300", "1e+308", "-1.5e+300",
                                              "0.000001", "0.003", "9999999", "1e+21", "123456789e-16"};
    std::string script;
    for (const std::string& number : written) script += "print(String(" + number + "));";
    Project project = Project::blank();
    const ScriptRun run = runScript(script, project);
    ASSERT_FALSE(run.error) << *run.error;
    ASSERT_EQ(run.log.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        double value = 0;
        std::istringstream(written[i]) >> value;
        EXPECT_EQ(shownNumber(value), run.log[i]) << written[i];
    }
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
        {"machining3d(m, { finishTool: 77 })", "machining3d: opcja „finishTool” = 77 — T77 nie ma w bibliotece narzędzi; "
                                               "podaj też średnicę („finishDiameter”) frezu."},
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
        // 0.3 / 0.2 is 1.4999999999999998 cells of 0.2: their width is shown short, not 0.29999999999999993.
        {"surface({ width: 0.3, height: 4, cell: 0.2, z: () => -1 })",
         "surface: cell 0.2 mm nie mieści się dwa razy w width 0.3 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej 0.15 mm."},
        {"surface({ width: 10, height: 1, cell: 2, z: () => -1 })",
         "surface: cell 2 mm nie mieści się dwa razy w height 1 mm (siatka ma co najmniej 2 × 2 punkty); podaj cell najwyżej 0.5 mm."},
        {"surface({ width: 1, height: 1, cell: 0.0001, z: () => -1 })",
         "surface: siatka punktów 10000 × 10000 przekracza 4 000 000 punktów; zwiększ cell z 0.0001 mm do co najmniej 0.003 mm."},
        {"surface({ width: 0.006, height: 0.006, cell: 0.002, z: () => -1 })",
         "surface: cell 0.002 mm jest mniejszy niż najmniejszy krok, jaki zapisuje G-code (0.003 mm); zwiększ cell."},
        {"offset(r, 5e6)",
         "offset: argument „odległość” = 5000000 — Odsunięcie 5000000 mm przekracza granicę ±100 000 mm; podaj mniejsze "
         "odsunięcie."},
        {"scale(r, 1e6)", "scale: argument „k” = 1000000 — skala musi mieć wartość bezwzględną większą niż 1e-9 i mniejszą "
                          "niż 1000000."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(caughtMessages(project, c.call), std::vector<std::string>{c.message}) << c.call;
    }
}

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

// The project saved, read back by the program's reader and exported as the command line does: the 3D
// programs of its models and, when it has any, the 2D operations and V-carve jobs.
void savedProjectLoadsAndExports(Project& project, const std::string& what) {
    test::TempFolder dir;
    project.save(dir / "p.cb");
    ReliefCache reliefs;
    std::ostringstream output;
    EXPECT_EQ(test::thrownMessage([&] { runExport3D(dir / "p.cb", dir / "p.nc", reliefs, sampleTools(), output); }), "") << what;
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
        for (const KeyPath& key : keyPaths(spec)) {
            const std::string name = key.name();
            const std::vector<std::string>& path = key.path;
            const OptionKind kind = key.kind;
            for (const HostileValue& value : kValues) {
                const std::string script = key.call(*call, value.script);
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

// Whether the text holds a number of more than 15 characters (digits, point, exponent).
bool holdsALongNumber(const std::string& text) {
    size_t run = 0;
    for (char c : text) {
        const bool part = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == '+' || c == '-';
        run = part ? run + 1 : 0;
        if (run > 15) return true;
    }
    return false;
}

// Every number and tool key of every function (nested ones too), set beyond its range either way: the value
// is used exactly as given (the saved project loads and exports) or refused naming the function and the
// key, with numbers in their short form, and the call changed nothing.
TEST(ScriptOptions, EveryNumberBeyondItsRangeIsRefusedByName) {
    const std::string setup = "const r = rect(0, 0, 10, 10); const m = surface({ width: 20, height: 20, cell: 2, z: () => -1 });";
    Project base = Project::blank();
    ASSERT_FALSE(runScript(setup, base).error);
    const std::string before = holdings(base);
    size_t refused = 0;
    for (const ScriptFunctionOptions& spec : scriptFunctionOptions()) {
        const auto call = std::find_if(std::begin(kCalls), std::end(kCalls), [&](const FunctionCall& c) { return c.function == spec.function; });
        ASSERT_NE(call, std::end(kCalls)) << spec.function;
        for (const KeyPath& key : keyPaths(spec)) {
            if (key.kind != OptionKind::number && key.kind != OptionKind::tool) continue;
            const std::string name = key.name();
            for (const char* value : {"1e308", "-1e308", "-1", "1e-300", "123456789012345678"}) {
                const std::string script = key.call(*call, value);
                Project project = Project::blank();
                // A refusal is the line the catch prints; other lines (a font's stand-in) are the run's own.
                const ScriptRun run = runScript(setup + "try { " + script + " } catch (e) { print('✗' + e.message) }", project);
                ASSERT_FALSE(run.error) << script << ": " << *run.error;
                std::vector<std::string> refusals;
                for (const std::string& line : run.log)
                    if (line.starts_with("✗")) refusals.push_back(line.substr(std::string_view("✗").size()));
                if (refusals.empty()) {
                    savedProjectLoadsAndExports(project, script);
                    continue;
                }
                ASSERT_EQ(refusals.size(), 1u) << script;
                const std::string& refusal = refusals[0];
                EXPECT_TRUE(refusal.starts_with(std::string(spec.function) + ": ")) << script << " → " << refusal;
                // The key is quoted, or named as a word of a refusal of the call's own (the surface's cell).
                EXPECT_TRUE(refusal.find("„" + name + "”") != std::string::npos ||
                            refusal.find(" " + name + " ") != std::string::npos)
                    << script << " → " << refusal;
                EXPECT_FALSE(holdsALongNumber(refusal)) << script << " → " << refusal;
                EXPECT_EQ(holdings(project), before) << script;
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 150u);
}

// What a call writes reads back as the call gave it, or the call is refused naming the key and changes
// nothing; a value the kind or the pass asked for does not use is refused, not stored.
TEST(ScriptOptions, WhatACallWritesReadsBackOrTheCallIsRefused) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"machining3d(m, { rough: false, ramp: 1e308 })",
         "machining3d: opcja „ramp” = 1e+308 — dozwolone 0 albo od 0.5 do 45."},
        {"machining3d(m, { rough: false, ramp: 5 })",
         "machining3d: opcja „ramp” działa tylko przy „rough: true”, a ta obróbka jest wyłączona."},
        {"machining3d(m, { finish: false, finishTool: 8 })",
         "machining3d: opcja „finishTool” działa tylko przy „finish: true”, a ta obróbka jest wyłączona."},
        {"machining3d(m, { restStepOver: 0.2 })",
         "machining3d: opcja „restStepOver” działa tylko przy „rest: true”, a ta obróbka jest wyłączona."},
        {"machining3d(m, { allowance: 0.123456789 })",
         "machining3d: opcja „allowance” = 0.123456789 zapisałaby się jako 0.1234568; podaj wartość, którą projekt "
         "zapisuje bez zmian."},
        {"extrude(r, { kind: 'through', depth: 1e308 })",
         "extrude: opcja „depth” = 1e+308 — dozwolone od 0.003 do mniej niż 1000."},
        {"extrude(r, { kind: 'through', depth: 5 })",
         "extrude: rodzaj „through” nie używa opcji „depth”; używa: kind, name, tool, tabHeight, tabWidth."},
        {"extrude(r, { kind: 'outline', depth: 3 })",
         "extrude: rodzaj „outline” nie używa opcji „depth”; używa: kind, name, tool, tabHeight, tabWidth."},
        {"surface({ width: 4, height: 4, cell: 1, z: () => -1, machining: { rough: false, ramp: 5 } })",
         "surface: opcja „machining.ramp” działa tylko przy „machining.rough: true”, a ta obróbka jest wyłączona."},
        {"extrude(r, { kind: 'cut', depth: 2.000000001 })",
         "extrude: opcja „depth” = 2.000000001 zapisałaby się jako 2; podaj wartość, którą projekt zapisuje bez zmian."},
        {"stock({ thickness: 4e-8 })", "stock: opcja „thickness” = 4e-8 — dozwolone od 0.003 do mniej niż 1000."},
        {"stock({ thickness: 3.00000001 })",
         "stock: opcja „thickness” = 3.00000001 zapisałaby się jako 3; podaj wartość, którą projekt zapisuje bez zmian."},
        {"vcarve(r, { step: 0.12345678 })",
         "vcarve: opcja „step” = 0.12345678 zapisałaby się jako 0.1234568; podaj wartość, którą projekt zapisuje bez "
         "zmian."},
    };
    Project base = Project::blank();
    const std::string before = holdings(base);
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(caughtMessages(project, c.call), std::vector<std::string>{c.message}) << c.call;
        Project fresh = Project::blank();
        (void)caughtMessages(fresh, "0");
        EXPECT_EQ(holdings(project), holdings(fresh)) << c.call;
        savedProjectLoadsAndExports(project, c.call);
    }
}

// A stock change that would leave an extrusion's holding tabs as high as its cut is deep is refused like
// the extrusion itself, and changes nothing.
TEST(ScriptOptions, AStockThatWouldBlockTheTabsIsRefused) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "stock({ thickness: 10 }); extrude(rect(0, 0, 30, 20), { kind: 'outline', tool: 2, tabHeight: 4 });"
        "try { stock({ thickness: 3 }) } catch (e) { print(e.message) }"
        "try { stock({ thickness: 4.5 }) } catch (e) { print(e.message) }",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, (std::vector<std::string>{
                           "stock: Grubość materiału 3 mm: mostki wyciągnięcia „Skrypt” (4 mm) nie są niższe niż "
                           "głębokość cięcia (3.2 mm); zwiększ grubość albo obniż mostki."}));
    EXPECT_EQ(stockSetup(project, unsetStockThickness).thickness, 4.5);
    ASSERT_EQ(project.operations().size(), 1u);
    EXPECT_EQ(text(project.operations()[0].node(), "TargetDepth"), "-4.7");
}

// Refusals say which call, which key, which limit.
TEST(ScriptOptions, RefusalsNameTheCallTheKeyAndTheLimit) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"operation('profile', r, { feed: -1 })", "operation: opcja „feed” = -1 — dozwolone od 0.002 do 100000."},
        {"operation('pocket', r, { finish: -1 })", "operation: opcja „finish” = -1 — dozwolone od 0 do mniej niż 10000000."},
        {"operation('pocket', r, { finish: 3 })", "operation: opcja „finish” = 3 musi być mniejsza niż średnica frezu (3 mm)."},
        {"operation('pocket', r, { depth: 1000, stepdown: 0.05 })",
         "operation: opcja „stepdown” = 0.05 dałaby ponad 10 000 przejść w głąb (głębokość 1000 mm, zejście 0.05 mm)."},
        {"operation('engrave', r, { side: 'inside' })",
         "operation: rodzaj „engrave” nie używa opcji „side”; używa: tool, depth, diameter, plunge, spindle, clearance, "
         "name, stepdown, feed."},
        {"operation('drill', r, { feed: 100 })",
         "operation: rodzaj „drill” nie używa opcji „feed”; używa: tool, depth, diameter, plunge, spindle, clearance, name."},
        {"vcarve(r, { angle: 5 })", "vcarve: opcja „angle” = 5 — dozwolone od 10 do 170."},
        {"vcarve(r, { stepDown: 0.002 })", "vcarve: opcja „stepDown” = 0.002 — dozwolone 0 albo od 0.003 do mniej niż 100."},
        {"machining3d(m, { rest: true, finishDiameter: -1 })",
         "machining3d: opcja „finishDiameter” = -1 — dozwolone od 0.003 do mniej niż 100."},
        {"machining3d(m, { rest: true, restDiameter: 3 })",
         "machining3d: opcja „restDiameter” = 3 musi być mniejsza niż średnica poprzedniego frezu (3 mm)."},
        {"machining3d(m, { finishStepOver: 4 })",
         "machining3d: opcja „finishStepOver” = 4 — krok boczny 4 mm może być najwyżej średnicą frezu (3 mm)."},
        {"machining3d(String(m))", "machining3d: argument „id” musi być numerem modelu (liczbą całkowitą), a jest \"1\"."},
        {"machining3d(m, { rough: false, finish: false })",
         "machining3d: opcja „rough” = false — Włącz obróbkę zgrubną lub wykańczającą."},
        {"surface({ width: 1e308, height: 4, z: () => -1 })",
         "surface: opcja „width” = 1e+308 — dozwolone od 0.006 do mniej niż 10000000."},
        {"rect(0, 0, 10, 10, { r: -1 })", "rect: opcja „r” = -1 — dozwolone 0 albo od 0.003 do mniej niż 10000000."},
        {"__rect(0, 0, 10, 10, -1)", "rect: opcja „r” = -1 — dozwolone 0 albo od 0.003 do mniej niż 10000000."},
        {"rect(0, 0, 10, 10, { r: 1e-10 })", "rect: opcja „r” = 1e-10 — dozwolone 0 albo od 0.003 do mniej niż 10000000."},
        {"text('A', { x: 1e20 })", "text: opcja „x” = 1e+20 — dozwolona wartość bezwzględna mniejsza niż 10000000."},
        {"operation('profile', r, { depth: 0.001 })",
         "operation: opcja „depth” = 0.001 — dozwolona wartość bezwzględna od 0.003 do mniej niż 10000000."},
        {"vcarve(r, { tool: -1 })", "vcarve: opcja „tool” = -1 — dozwolone od 0 do 9999."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(caughtMessages(project, c.call), std::vector<std::string>{c.message}) << c.call;
    }
}

// The table above holds no call for a function that takes no options.
TEST(ScriptOptions, TheTableCallsOnlyFunctionsThatTakeOptions) {
    for (const FunctionCall& call : kCalls) EXPECT_TRUE(takesOptions(call.function)) << call.function;
}

}  // namespace
}  // namespace qv
