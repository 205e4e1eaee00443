// The script runner: the library's values, printing, errors with their lines, the time limit and the log.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "document/Project.h"
#include "document/Xml.h"
#include "scripting/DesignScript.h"
#include "scripting/ScriptTestSupport.h"

namespace qv {
namespace {

using test::printed;
using test::runScript;

TEST(DesignScriptRun, LibraryNoiseValues) {
    EXPECT_EQ(printed("print(__perm.slice(0, 4))"), "[55,49,229,178]");
    const std::string values = printed("print(noise(0.5, 0.5), noise(1.3, 2.7), fbm(1.3, 2.7), noise(3, 7))");
    double a = 0, b = 0, c = 0, d = 1;
    ASSERT_EQ(std::sscanf(values.c_str(), "%lf %lf %lf %lf", &a, &b, &c, &d), 4) << values;
    EXPECT_NEAR(a, -0.176775, 1e-13);
    EXPECT_NEAR(b, 0.326119134478032, 1e-13);
    EXPECT_NEAR(c, 0.199871002216423, 1e-13);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(printed("seed(0); const a = __perm.join(); seed(1); print(a === __perm.join())"), "true");
    EXPECT_EQ(printed("seed(5); const a = noise(2.5, 0.25); seed(9); seed(5); print(a === noise(2.5, 0.25))"), "true");
}

TEST(DesignScriptRun, LibraryHelpers) {
    const struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"print([1, 'a'], {x: 1}, null, undefined, 2.5, 'z')", "[1,\"a\"] {\"x\":1} null undefined 2.5 z"},
        {"print(clamp(5, 0, 3), lerp(2, 4, 0.25), smoothstep(0, 1, 0.5), smoothstep(0, 1, 2))", "3 2.5 0.5 1"},
        {"print(JSON.stringify(bounds([[1, 2], [-3, 5]])))",
         "{\"minX\":-3,\"minY\":2,\"maxX\":1,\"maxY\":5,\"width\":4,\"height\":3}"},
        {"print(bounds([]).minX, bounds([]).maxY)", "Infinity -Infinity"},
        {"print(__ids([[1, ['2']], 3]), __ids(7).length)", "[\"1\",\"2\",\"3\"] 1"},
        {"const p = [[0, 0], [10, 0], [10, 10]]; const h = __poly(p); p[0] = [5, 5];"
         "print(h === __poly(p), Object.keys(p).length, lowestY(p, 20))",
         "true 3 null"},
        {"print(typeof readFile, typeof load, typeof require, typeof fetch, typeof XMLHttpRequest)",
         "undefined undefined undefined undefined undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.script), c.line) << c.script;
}

TEST(DesignScriptRun, PrintLogsRectangleIdAndRingCount) {
    Project project = Project::blank();
    const ScriptRun run = runScript("const a = rect(0, 0, 5, 5); const t = text('Ab', { height: 8 }); print('id', a, t.length);", project);
    ASSERT_FALSE(run.error) << *run.error;
    ASSERT_EQ(run.log.size(), 1u);
    EXPECT_EQ(run.log[0], "id 1 " + std::to_string(run.output.shapes.size() - 1));
}

TEST(DesignScriptRun, ErrorsNameTheLineOfTheUsersScript) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"const x = ;", "Linia 1: SyntaxError: Unexpected token ';'"},
        {"// a\n\nrect(0, 0, -5, 5);", "Linia 3: Error: rect: szerokość i wysokość muszą być dodatnie."},
        {"function f() {\n  circle('x', 0, 1);\n}\nf();", "Linia 2: Error: cx musi być liczbą."},
        {"\nthrow 5;", "Linia ?: 5"},
        {"null.x;", "Linia 1: TypeError: null is not an object (evaluating 'null.x')"},
        {"surface({ width: 1 });", "Linia 1: Error: surface: podaj width, height i funkcję z(u, v)"},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        EXPECT_EQ(runScript(c.script, project).error.value_or(""), c.error) << c.script;
    }
}

TEST(DesignScriptRun, FailedRunKeepsWhatWasMadeAndStoresTheScript) {
    Project project = Project::blank();
    const std::string script = "print('a'); rect(0, 0, 5, 5); print('b'); operation('profile', rect(0,0,5,5), { tool: 999 });";
    const ScriptRun run = runScript(script, project);
    EXPECT_EQ(run.error.value_or(""), "Linia 1: Error: operation: brak narzędzia T999 w bibliotece.");
    EXPECT_EQ(run.log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(run.output.shapes.size(), 2u);
    EXPECT_EQ(DesignScript::lastOutput(project).shapes, run.output.shapes);
    EXPECT_EQ(DesignScript::stored(project)->source, script);
    EXPECT_FALSE(project.targetLayer);
}

TEST(DesignScriptRun, LayersAndTheirColours) {
    Project project = Project::blank();
    ASSERT_FALSE(runScript("rect(0,0,1,1); layer('A', [255, 0, 0]); rect(0,0,1,1); layer('B'); rect(0,0,1,1);"
                           "layer(''); rect(0,0,1,1);",
                           project)
                     .error);
    std::map<std::string, std::string> colours;
    for (xmlNode* layer : elements(child(project.root(), "layers")))
        colours[attr(layer, "name").value_or("")] = attr(layer, "color").value_or("");
    EXPECT_EQ(colours["Skrypt"], "255,170,60");
    EXPECT_EQ(colours["A"], "255,0,0");
    EXPECT_EQ(colours["B"], "255,170,60");
    EXPECT_EQ(project.shape("4")->layer(), project.shape("1")->layer());
    EXPECT_FALSE(project.targetLayer);
}

TEST(DesignScriptRun, OperationsCountIncludesExtrusionOperations) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const r = rect(0, 0, 30, 30);"
        "operation('profile', r); operation('pocket', r); operation('engrave', r);"
        "extrude(circle(10, 10, 6), { kind: 'through', tool: 1 });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.output.operations, 4);
    EXPECT_EQ(run.output.summary(), "obiekty: 2, wyciągnięcia: 1, operacje CAM: 4, V-carving: 0, powierzchnie 3D: 0");
}

TEST(DesignScriptRun, EndlessScriptsStopAtTheTimeLimit) {
    for (const char* script : {"print('x'); while (true) {}", "for (;;) { try { while (true) {} } catch (e) {} }"}) {
        Project project = Project::blank();
        const auto start = std::chrono::steady_clock::now();
        const ScriptRun run = runScript(script, project, 1);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30) << script;
        EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit czasu (1 s) i został przerwany.") << script;
        EXPECT_TRUE(DesignScript::stored(project)) << script;
        EXPECT_FALSE(project.targetLayer);
    }
}

TEST(DesignScriptRun, NativeLoopsGiveUpAtTheDeadlineEvenWhenTheScriptCatches) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const big = { length: 4294967295 };"
        "try { __move(big, 1, 1); } catch (e) { print(e.message); }",
        project, 0.2);
    EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit czasu (0.2 s) i został przerwany.");
}

TEST(DesignScriptRun, LogIsCappedWithOneClosingLine) {
    Project project = Project::blank();
    const ScriptRun run = runScript("for (let i = 0; i < 100010; i++) print(i);", project);
    ASSERT_EQ(run.log.size(), DesignScript::maxLogLines + 1);
    EXPECT_EQ(run.log[DesignScript::maxLogLines - 1], "99999");
    EXPECT_EQ(run.log.back(), "… (dalsze linie wydruku pominięte)");
}

}  // namespace
}  // namespace qv
