// The native functions: their geometry, options, refusals and the surface grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <regex>
#include <set>

#include "camsetup/ApplyTool.h"
#include "camsetup/VCarveJobs.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "scripting/ScriptFunctions.h"
#include "scripting/ScriptOptions.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"

namespace qv {
namespace {

using test::printed;
using test::runScript;

double area(const Project& project, const std::string& id) { return std::fabs(Geometry::area(Geometry::source(*project.shape(id)))); }

TEST(ScriptNatives, RoundedRectanglesAndSlots) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "rect(0, 0, 40, 20, { r: 5 }); slot(0, 30, 20, 30, 4); rect(0, 0, 10, 10, { r: 5 });"
        "rect(0, 0, 10, 10, { r: 5.0000000001 }); slot(1, 1, 1, 1, 4);",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto& ids = run.output.shapes;
    EXPECT_NEAR(area(project, ids[0]), 800 - (4 - std::numbers::pi) * 25, 0.05);
    EXPECT_EQ(project.shape(ids[0])->vertices().size(), 8u);
    EXPECT_NEAR(area(project, ids[1]), 80 + 4 * std::numbers::pi, 0.05);
    for (const std::string& id : {ids[2], ids[3]}) {
        const auto vertices = project.shape(id)->vertices();
        ASSERT_EQ(vertices.size(), 4u);
        for (const V& v : vertices) EXPECT_NEAR(v.bulge, 0.41421356237309503, 1e-10);
    }
    EXPECT_EQ(project.shape(ids[4])->kind(), "circle");
}

TEST(ScriptNatives, Refusals) {
    static constexpr const char* kCellRefused = "surface: cell musi być dodatni i dzielić width oraz height bez reszty.";
    static const std::string kTooLarge = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";
    const struct {
        const char* script;
        std::string message;
    } cases[] = {
        {"rect(0, 0, -5, 5)", "rect: argument „w” = -5 — Wymiary muszą być dodatnie."},
        {"rect(0, 0, 10, 10, { r: 6 })",
         "rect: opcja „r” = 6 — promień zaokrąglenia może być najwyżej połową krótszego boku (5 mm)."},
        {"rect(0, 0, '10', 10)", "rect: argument „w” musi być liczbą skończoną, a jest \"10\"."},
        {"rect(0, NaN, 10, 10)", "rect: argument „y” musi być liczbą skończoną, a jest NaN."},
        {"circle(0, 0, Infinity)", "circle: argument „d” musi być liczbą skończoną, a jest Infinity."},
        {"polyline([[0, 0], [10]])", "polyline: punkty jako [[x, y], [x, y, wybrzuszenie], …]."},
        {"extrude(rect(0, 0, 5, 5), { kind: 'pocket' })",
         "extrude: opcja „kind” musi być jedną z: cut | through | outline | boss, a jest \"pocket\"."},
        {"extrude(rect(0, 0, 5, 5), { tool: 77 })", "extrude: opcja „tool” = 77 — T77 nie ma w bibliotece narzędzi."},
        {"operation('slot', [])", "operation: rodzaj profile | pocket | drill | spiral | engrave."},
        {"operation('pocket', rect(0, 0, 5, 5), { tool: NaN })",
         "operation: opcja „tool” musi być numerem narzędzia (liczbą całkowitą), a jest NaN."},
        {"operation('pocket', rect(0, 0, 5, 5), { tool: 1e300 })",
         "operation: opcja „tool” musi być numerem narzędzia (liczbą całkowitą), a jest 1e+300."},
        {"vcarve(rect(0, 0, 5, 5), { tool: NaN })", "vcarve: opcja „tool” musi być numerem narzędzia (liczbą całkowitą), a jest NaN."},
        // Values G-code would write as nonsense: a spindle that turns nothing, Z0 for the clearance, no step.
        {"operation('profile', rect(0, 0, 5, 5), { spindle: 1e-7 })",
         "operation: opcja „spindle” = 1e-7 — dozwolone od 1 do 100000."},
        {"operation('profile', rect(0, 0, 5, 5), { clearance: 1e-310 })",
         "operation: opcja „clearance” = 1e-310 — dozwolone od 0.003 do mniej niż 10000000."},
        {"operation('pocket', rect(0, 0, 5, 5), { stepdown: 0.001 })",
         "operation: opcja „stepdown” = 0.001 — dozwolone od 0.003 do mniej niż 10000000."},
        {"vcarve(rect(0, 0, 5, 5), { spindle: 1e-7 })", "vcarve: opcja „spindle” = 1e-7 — dozwolone od 1 do 100000."},
        {"outline('99')", "outline: nie ma obiektu 99."},
        {"machining3d(999, {})", "machining3d: nie ma modelu 999."},
        {"surface({ width: 1, height: 1, cell: 0.0001, z: () => 0 })",
         "surface: siatka punktów 10000 × 10000 przekracza 4 000 000 punktów; zwiększ cell z 0.0001 mm do co najmniej 0.003 mm."},
        {"surface({ width: 1, height: 1, cell: 0.5, z: (u) => u > 0.5 ? NaN : -1 })",
         "surface: funkcja z zwróciła NaN lub nieskończoność."},
        {"surface({ width: 1, height: 1, cell: 0.5, z: () => -1000 })", "surface: wysokość poniżej −1000 mm."},
        {"__surface('a', 0, 0, 1, 2, 2, [0, 0, 0, 0], {})", "surface: wewnętrzny błąd tablicy wysokości."},
        {"__surface('a', 0, 0, 1, 2, 2, new Float32Array(3), {})", "surface: zła długość tablicy."},
        {"__surface('a', 0, 0, 1, NaN, 2, new Float32Array(4), {})", "surface: argument „nx” musi być liczbą skończoną, a jest NaN."},
        {"__surface('a', 0, 0, 1, 4e9, 4e9, new Float32Array(4), {})",
         "surface: siatka punktów 4000000000 × 4000000000 przekracza 4 000 000 punktów; zwiększ cell z 1 mm do co najmniej 2000000 mm."},
        // The grid covers exactly width × height: a cell that does not divide them, or is not above 0, is
        // refused by name, as is a corner or a cell that is not a number; a cell G-code writes as no step too.
        {"surface({ width: 10, height: 100, cell: 4, z: () => -1 })", kCellRefused},
        {"surface({ width: 10, height: 10, cell: -1, z: () => -1 })",
         "surface: opcja „cell” = -1 — dozwolone od 0 do mniej niż 10000000."},
        {"surface({ width: Math.PI, height: 1, z: () => -1 })", kCellRefused},
        {"surface({ width: 10, height: 10, cell: '2', z: () => -1 })",
         "surface: opcja „cell” musi być liczbą skończoną, a jest \"2\"."},
        {"surface({ x: NaN, width: 10, height: 10, cell: 1, z: () => -1 })",
         "surface: opcja „x” musi być liczbą skończoną, a jest NaN."},
        {"surface({ y: 'a', width: 10, height: 10, cell: 1, z: () => -1 })",
         "surface: opcja „y” musi być liczbą skończoną, a jest \"a\"."},
        {"surface({ width: 0.006, height: 0.006, cell: 0.002, z: () => -1 })",
         "surface: cell 0.002 mm jest mniejszy niż najmniejszy krok, jaki zapisuje G-code (0.003 mm); zwiększ cell."},
        {"__surface('a', 0, 0, 1, 2.5, 2, new Float32Array(6), {})", kCellRefused},
        // Transforms name an argument that is not a number, and keep every object within the drawing.
        {"move(rect(0, 0, 10, 10), NaN, 0)", "move: argument „dx” musi być liczbą skończoną, a jest NaN."},
        {"copy(rect(0, 0, 10, 10), 0, '5')", "copy: argument „dy” musi być liczbą skończoną, a jest \"5\"."},
        {"rotate(rect(0, 0, 10, 10), undefined)", "rotate: argument „kąt” musi być liczbą skończoną, a jest undefined."},
        {"rotate(rect(0, 0, 10, 10), 90, { cx: NaN })", "rotate: opcja „cx” musi być liczbą skończoną, a jest NaN."},
        {"scale(rect(0, 0, 10, 10), 2, { cy: Infinity })", "scale: opcja „cy” musi być liczbą skończoną, a jest Infinity."},
        {"scale(rect(0, 0, 10, 10), NaN)", "scale: argument „k” musi być liczbą skończoną, a jest NaN."},
        {"mirror(rect(0, 0, 10, 10), { at: NaN })", "mirror: opcja „at” musi być liczbą skończoną, a jest NaN."},
        {"text('A', { x: NaN })", "text: opcja „x” musi być liczbą skończoną, a jest NaN."},
        {"extrude(rect(0, 0, 5, 5), { kind: 'through', depth: NaN })",
         "extrude: opcja „depth” musi być liczbą skończoną, a jest NaN."},
        {"stock({ thickness: NaN })", "stock: opcja „thickness” musi być liczbą skończoną, a jest NaN."},
        {"stock({ thickness: 0 })", "stock: opcja „thickness” = 0 — dozwolone od 0.003 do mniej niż 1000."},
        {"move(rect(0, 0, 10, 10), 9999995, 0)", "move: argument „dx” = 9999995 — " + kTooLarge},
        {"copy(rect(0, 0, 10, 10), 0, 9999995)", "copy: argument „dy” = 9999995 — " + kTooLarge},
        {"rotate(rect(0, 0, 10, 10), 180, { cx: 5000000 })", "rotate: opcja „cx” = 5000000 — " + kTooLarge},
        {"scale(rect(0, 0, 20, 20), 600000)", "scale: argument „k” = 600000 — " + kTooLarge},
        {"mirror(rect(0, 0, 10, 10), { at: 5000000 })", "mirror: opcja „at” = 5000000 — " + kTooLarge},
        {"mirror(rect(0, 0, 10, 10), { at: 5000000, copy: false })", "mirror: opcja „at” = 5000000 — " + kTooLarge},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        const ScriptRun run = runScript(std::string("try { ") + c.script + " } catch (e) { print(e.message) }", project);
        EXPECT_FALSE(run.error) << c.script;
        EXPECT_EQ(run.log, std::vector<std::string>{c.message}) << c.script;
        EXPECT_TRUE(models3D(project).empty()) << c.script;
    }
}

TEST(ScriptNatives, PolylineBulgesAndExtraNumbers) {
    Project project = Project::blank();
    const ScriptRun run = runScript("polyline([[0, 0, 0.5, 7], ['a', 10, 'b', 0]])", project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto v = project.shape(run.output.shapes[0])->vertices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].bulge, 0.5);
    EXPECT_EQ(v[1].x, 10);
    EXPECT_EQ(v[1].y, 0);
    EXPECT_FALSE(project.shape(run.output.shapes[0])->closed());
}

// operation() without a tool cuts with the library's end mill of the diameter asked for (3 mm unless
// given); a diameter no library mill has gets a number no library tool has. Either way the export finds no
// operation that disagrees with the library.
TEST(ScriptNatives, OperationsWithoutAToolAgreeWithTheLibrary) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const r = rect(0, 0, 30, 20);"
        "operation('profile', r); operation('pocket', r, { diameter: 6, feed: 700 });"
        "operation('engrave', r, { diameter: 4, depth: 0.3 });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto& ops = project.operations();
    ASSERT_EQ(ops.size(), 3u);
    const std::string expected[][3] = {{"1", "3", "600"}, {"2", "6", "700"}, {"11", "4", "300"}};
    for (size_t i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(text(ops[i].node(), "ToolNumber"), expected[i][0]) << i;
        EXPECT_EQ(text(ops[i].node(), "ToolDiameter"), expected[i][1]) << i;
        EXPECT_EQ(text(ops[i].node(), "CutFeedrate"), expected[i][2]) << i;
    }
    const ToolLibrary library(std::filesystem::path("/nonexistent/narzedzia.json"));
    EXPECT_EQ(toolLibraryMismatches(project, library), std::vector<std::string>{});
}

TEST(ScriptNatives, OperationsFromTheToolLibrary) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const r = rect(0, 0, 30, 20);"
        "operation('pocket', r, { depth: 2, tool: 1, name: 'K' });"
        "operation('spiral', circle(10, 10, 8), { depth: -4, stepdown: 0.5 });"
        "operation('drill', circle(20, 10, 3), { tool: 7 });"
        "operation('profile', r, { side: 'inside', tool: 5, dogbone: true });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto& ops = project.operations();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].name(), "K");
    EXPECT_EQ(text(ops[0].node(), "TargetDepth"), "-2");
    EXPECT_EQ(text(ops[0].node(), "ToolDiameter"), "3");
    EXPECT_EQ(text(ops[0].node(), "CutFeedrate"), "600");
    EXPECT_EQ(text(ops[0].node(), "DepthIncrement"), "1");
    EXPECT_EQ(text(ops[1].node(), "DrillingMethod"), "SpiralMill_CW");
    EXPECT_EQ(text(ops[1].node(), "TargetDepth"), "-4");
    EXPECT_EQ(text(ops[1].node(), "DepthIncrement"), "0.5");
    EXPECT_EQ(text(ops[2].node(), "DrillingMethod"), "CannedCycle");
    EXPECT_EQ(text(ops[3].node(), "InsideOutside"), "Inside");
    EXPECT_EQ(text(ops[3].node(), "ToolProfile"), "VCutter");
    for (const Operation& op : ops) EXPECT_EQ(commentChildren(op.node(), "Quorvane.ScriptOp.v1").size(), 1u);
}

// Holding tabs of a profile made by operation() or by a through or outline extrusion; a pocket has none,
// and a tab as high as the cut is deep is refused.
TEST(ScriptNatives, ProfilesTakeHoldingTabs) {
    struct Case {
        const char* script;
        std::optional<std::string> height, width;  // none: no tabs
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"operation('profile', rect(0, 0, 30, 20), { depth: 6, tool: 2, tabHeight: 1.5 });", "1.5", "6", {}},
        {"stock({ thickness: 6 }); extrude(rect(0, 0, 30, 20), { kind: 'outline', tool: 2, tabHeight: 2, tabWidth: 8 });",
         "2", "8", {}},
        {"stock({ thickness: 6 }); extrude(circle(20, 20, 20), { kind: 'through', tool: 1, tabHeight: 1 });", "1", "6", {}},
        // Four 6 mm tabs with the 3 mm cutter take the whole 28 mm ring of a 12 mm hole: nothing would be cut.
        {"stock({ thickness: 6 }); extrude(circle(10, 10, 12), { kind: 'through', tool: 1, tabHeight: 1 });", {}, {},
         "Mostki zakrywają całą ścieżkę narzędzia konturu #1 ("},
        {"stock({ thickness: 6 }); extrude(rect(0, 0, 30, 20), { kind: 'outline', tool: 2 });", {}, {}, {}},
        // A pocket has no tabs: asking for them is refused, never dropped.
        {"extrude(rect(0, 0, 30, 20), { kind: 'cut', depth: 2, tool: 1, tabHeight: 1 });", {}, {},
         "extrude: rodzaj „cut” nie używa opcji „tabHeight”; używa: kind, name, depth, tool."},
        {"extrude(rect(0, 0, 30, 20), { kind: 'outline', tabHeight: 1 });", {}, {},
         "extrude: opcja „tabHeight” działa tylko z narzędziem (tool) przy kind through lub outline."},
        {"operation('profile', rect(0, 0, 30, 20), { depth: 3, tool: 2, tabHeight: 3 });", {}, {},
         "operation: opcja „tabHeight” = 3 musi być mniejsza niż głębokość cięcia (3 mm)."},
        {"stock({ thickness: 3 }); extrude(rect(0, 0, 30, 20), { kind: 'outline', tool: 2, tabHeight: 4 });", {}, {},
         "extrude: opcja „tabHeight” = 4 musi być mniejsza niż głębokość cięcia (3.2 mm)."},
        // Half a pair: a width without a height would make no tabs.
        {"operation('profile', rect(0, 0, 30, 20), { depth: 6, tool: 2, tabWidth: 8 });", {}, {},
         "operation: opcja „tabWidth” wymaga opcji „tabHeight”."},
        {"operation('profile', rect(0, 0, 30, 20), { depth: 6, tool: 2, tabHeight: -1 });", {}, {},
         "operation: opcja „tabHeight” = -1 — dozwolone od 0.003 do mniej niż 10000000."},
    };
    for (const Case& c : cases) {
        Project project = Project::blank();
        const ScriptRun run = runScript(c.script, project);
        if (c.error) {
            ASSERT_TRUE(run.error) << c.script;
            EXPECT_NE(run.error->find(*c.error), std::string::npos) << *run.error;
            continue;
        }
        ASSERT_FALSE(run.error) << c.script << ": " << *run.error;
        ASSERT_EQ(project.operations().size(), 1u) << c.script;
        const xmlNode* tabs = child(project.operations()[0].node(), "HoldingTabs");
        if (!c.height) {
            EXPECT_TRUE(!tabs || text(tabs, "TabMethod") == "None") << c.script;
            continue;
        }
        ASSERT_TRUE(tabs) << c.script;
        EXPECT_EQ(text(tabs, "TabMethod"), "Automatic") << c.script;
        EXPECT_EQ(text(tabs, "Height"), *c.height) << c.script;
        EXPECT_EQ(text(tabs, "Width"), *c.width) << c.script;
    }
}

// Every key of operation() with every kind: a key the kind uses is written exactly as given (the saved
// project's operation carries it), any other is refused naming the function, the kind and the key.
TEST(ScriptNatives, EachKindOfOperationUsesItsKeysExactly) {
    // A value each key takes and the field (element, or tabs element) of the saved operation that carries it.
    const struct {
        const char* key;
        const char* value;
        const char* element;
        const char* written;
        bool tabs = false;
    } keys[] = {
        {"tool", "1", "ToolNumber", "1"},           {"depth", "2", "TargetDepth", "-2"},
        {"stepdown", "0.5", "DepthIncrement", "0.5"}, {"diameter", "4", "ToolDiameter", "4"},
        {"feed", "400", "CutFeedrate", "400"},      {"plunge", "90", "PlungeFeedrate", "90"},
        {"spindle", "18000", "SpindleSpeed", "18000"}, {"clearance", "4", "ClearancePlane", "4"},
        {"finish", "0.2", "FinishStepover", "0.2"},  {"dogbone", "true", "CornerOvercut", "True"},
        {"tabHeight", "1", "Height", "1", true},     {"tabWidth", "5", "Width", "5", true},
        {"side", "'inside'", "InsideOutside", "Inside"}, {"name", "'N'", "Name", "N"},
    };
    const ScriptFunctionOptions& spec = scriptOptionsOf("operation");
    ASSERT_EQ(spec.kinds.size(), 5u);
    size_t used = 0, refused = 0;
    for (const ScriptKind& kind : spec.kinds) {
        for (const ScriptOption& option : spec.options) {
            const auto sample = std::find_if(std::begin(keys), std::end(keys), [&](const auto& k) { return k.key == option.key; });
            ASSERT_NE(sample, std::end(keys)) << option.key;
            // A width goes with a height; holes are circles wider than the cutter.
            std::string object = std::string("{ ") + sample->key + ": " + sample->value;
            if (option.key == "tabWidth" && std::find(kind.keys.begin(), kind.keys.end(), "tabHeight") != kind.keys.end())
                object += ", tabHeight: 1";
            object += " }";
            const bool hole = kind.name == "drill" || kind.name == "spiral";
            const std::string script = "operation('" + std::string(kind.name) + "', " +
                                       (hole ? "circle(10, 10, 8)" : "rect(0, 0, 30, 20)") + ", " + object + ");";
            Project project = Project::blank();
            const ScriptRun run = runScript(script, project);
            const bool uses = std::find(kind.keys.begin(), kind.keys.end(), option.key) != kind.keys.end();
            if (!uses) {
                ASSERT_TRUE(run.error) << script;
                EXPECT_NE(run.error->find("operation: rodzaj „" + std::string(kind.name) + "” nie używa opcji „" +
                                          std::string(option.key) + "”"),
                          std::string::npos)
                    << *run.error;
                EXPECT_TRUE(project.operations().empty()) << script;
                ++refused;
                continue;
            }
            ASSERT_FALSE(run.error) << script << ": " << *run.error;
            const Project saved(project.data());
            ASSERT_EQ(saved.operations().size(), 1u) << script;
            const xmlNode* op = saved.operations()[0].node();
            const xmlNode* parent = sample->tabs ? child(op, "HoldingTabs") : op;
            ASSERT_TRUE(parent) << script;
            EXPECT_EQ(text(parent, sample->element), sample->written) << script;
            if (sample->tabs) {
                EXPECT_EQ(text(parent, "TabMethod"), "Automatic") << script;
            }
            ++used;
        }
    }
    EXPECT_EQ(used + refused, 5 * spec.options.size());
    EXPECT_GT(refused, 10u);
}

// A job carves with the V cutter its number names: a library V cutter gives its angle and diameter, a
// number the library lacks comes with both; without a number the library's V cutter of the angle and
// diameter asked for (90° and 6 mm unless given) carves, else one under a number nothing else has.
TEST(ScriptNatives, VCarveJobsWithAndWithoutLibraryTools) {
    Project project = Project::blank();
    const ScriptRun run = runScript("const r = rect(0, 0, 20, 10);"
                                    "vcarve(r, { tool: 6, maxDepth: 1 }); vcarve(r, { tool: 77, angle: 60, diameter: 4 });"
                                    "vcarve(r, { name: 'n' }); vcarve(r, { angle: 30, diameter: 3.175 });"
                                    "vcarve(r, { angle: 45, diameter: 5 }); vcarve(r, { angle: 45, diameter: 5 });",
                                    project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto jobs = vcarveJobs(project);
    ASSERT_EQ(jobs.size(), 6u);
    EXPECT_EQ(jobs[0].settings.tool, 6);
    EXPECT_EQ(jobs[0].settings.angle, 30);
    EXPECT_EQ(jobs[0].settings.diameter, 3.175);
    EXPECT_EQ(jobs[0].settings.maxDepth, 1);
    EXPECT_EQ(jobs[0].name, "V-carving (skrypt)");
    EXPECT_EQ(jobs[1].settings.tool, 77);
    EXPECT_EQ(jobs[1].settings.angle, 60);
    EXPECT_EQ(jobs[1].settings.diameter, 4);
    EXPECT_EQ(jobs[2].settings.tool, 5);
    EXPECT_EQ(jobs[2].name, "n");
    EXPECT_EQ(jobs[3].settings.tool, 6);
    // A V bit the library lacks: one number of its own, the same for the same bit.
    EXPECT_EQ(jobs[4].settings.tool, 11);
    EXPECT_EQ(jobs[5].settings.tool, 11);
}

// A call is all or nothing: an extrusion whose tool the library lacks is not made either.
TEST(ScriptNatives, ExtrudeWithAMissingToolMakesNothing) {
    Project project = Project::blank();
    const ScriptRun run = runScript("extrude(circle(5, 5, 4), { kind: 'through', tool: 99 });", project);
    EXPECT_EQ(run.error.value_or(""), "Linia 1: Error: extrude: opcja „tool” = 99 — T99 nie ma w bibliotece narzędzi.");
    EXPECT_TRUE(run.output.extrudes.empty());
    EXPECT_TRUE(extrudes(project).empty());
    EXPECT_TRUE(project.operations().empty());
}

TEST(ScriptNatives, TransformsAndMirrorOrder) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "for (let i = 0; i < 12; i++) circle(i * 10, 0, 2);"
        "print(mirror(['3', '12', '5'], { copy: false }));"
        "print(mirror(['1', '2']));"
        "print(copy('1', 5, 5), offset(rect(0, 20, 10, 10), 1).length, layerShapes('nic').length);"
        "print(move(['1'], 1), rotate('2', 90), scale(['4'], 2, { cx: 30 }));"
        "stock({ margin: 0 });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    ASSERT_EQ(run.log.size(), 4u);
    EXPECT_EQ(run.log[0], "[\"3\",\"5\",\"12\"]");
    EXPECT_EQ(run.log[1], "[\"13\",\"14\"]");
    EXPECT_EQ(run.log[2], "[\"15\"] 1 0");
    EXPECT_EQ(run.log[3], "[\"1\"] 2 [\"4\"]");
    // Mirrored in place across x = 0, moved: neither is in the record; copies and the offset are.
    EXPECT_EQ(project.shape("3")->center()->x, 20);
    EXPECT_EQ(run.output.shapes.size(), 12u + 2 + 1 + 2);
}

TEST(ScriptNatives, ContourQueries) {
    Project project = Project::blank();
    const std::string id = project.addRect(V(0, 0), 10, 10);
    const ScriptRun run = runScript(
        "const o = outline('" + id + "');"
        "print(o.length, polyDistance(o, 5, 5), polyDistance(o, -2, 5), polyDistance(o, 10, 5), lowestY(o, 3),"
        " insidePolygon(o, 5, 5), insidePolygon(o, 0, 5));"
        "print(__polyDistance(-1, 0, 0), __polyDistance(7, 0, 0), __polyLowestY(NaN, 0), lowestY(o, 11));",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, (std::vector<std::string>{"4 5 -2 0 0 true false", "NaN NaN NaN null"}));
}

TEST(ScriptNatives, SurfacesAreClippedAndReported) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "surface({ name: 'Klin', x: 0, y: 50, width: 20, height: 10, cell: 0.5, z: (u, v) => -u / 10 + 0.5 });"
        "surface({ width: 2, height: 2, cell: 1, z: () => 0.5 });",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, (std::vector<std::string>{
                           "⚠︎ surface „Klin”: 200 punktów miało z > 0 — przycięte do wierzchu materiału (Z 0).",
                           "⚠︎ surface „Powierzchnia”: 4 punkty miały z > 0 — przycięte do wierzchu materiału (Z 0)."}));
    const auto models = models3D(project);
    ASSERT_EQ(models.size(), 2u);
    const Relief klin = ReliefCache::build(models[0]);
    EXPECT_EQ(klin.nx, 40);
    EXPECT_EQ(klin.ny, 20);
    EXPECT_NEAR(klin.lowest(), -1.475, 1e-6);
    EXPECT_EQ(models[0].params.at("cell"), "0.5");
    EXPECT_EQ(models[0].params.at("y"), "50");
    EXPECT_EQ(ReliefCache::build(models[1]).lowest(), 0);
}

// The grid covers exactly the asked width and height with square cells of the asked size, sampled at
// their centres row by row; without a cell, a common divisor of the sides near about 1.2 million points.
TEST(ScriptNatives, SurfaceGridsCoverExactlyTheAskedSides) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "surface({ width: 4, height: 4, cell: 2, z: (u, v) => -v });"
        "surface({ width: 10, height: 100, cell: 2.5, z: () => -1 });"
        "surface({ width: 0.3, height: 0.2, cell: 0.1, z: () => -1 });"
        "print(__surfaceCell(10, 7), 300 / __surfaceCell(300, 200), 200 / __surfaceCell(300, 200), "
        "Math.round(150 / __surfaceCell(200, 150) * 1e6) / 1e6, __surfaceCell(Math.PI, 1));",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    const auto models = models3D(project);
    ASSERT_EQ(models.size(), 3u);
    const Relief square = ReliefCache::build(models[0]);
    EXPECT_EQ(square.nx, 2);
    EXPECT_EQ(square.ny, 2);
    EXPECT_EQ(square.cell, 2);
    EXPECT_EQ(square.z, (std::vector<float>{-1, -1, -3, -3}));
    const Relief tall = ReliefCache::build(models[1]);
    EXPECT_EQ(tall.nx, 4);
    EXPECT_EQ(tall.ny, 40);
    EXPECT_EQ(tall.maxX(), 10);
    EXPECT_EQ(tall.maxY(), 100);
    EXPECT_EQ(ReliefCache::build(models[2]).nx, 3);
    // Default cells: 0.1 mm for small sides, 100/447 mm for 300 × 200 (1341 × 894), 50/316 mm for
    // 200 × 150 (1264 × 948); sides off the 0.001 mm grid get the size of about 1.2 million points (and
    // are refused unless it divides them).
    EXPECT_EQ(run.log, (std::vector<std::string>{"0.1 1341 894 948 0.1"}));
}

// Translations add up over several moves; each move, copy or mirror that would take an object beyond the
// drawing's bounds is refused at the call and leaves the drawing as it was, mirrored copies included.
TEST(ScriptNatives, RefusedTransformsLeaveTheDrawingAsItWas) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const r = rect(-9000000, 0, 10, 10); move(r, 9999995, 0);"
        "for (const f of [() => move(r, 9999995, 0), () => copy(r, 9000000, 0), () => mirror(r, { at: 5500000 })])"
        "  try { f(); } catch (e) { print(e.message) }",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    const std::string tooLarge = "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";
    EXPECT_EQ(run.log, (std::vector<std::string>{"move: argument „dx” = 9999995 — " + tooLarge,
                                                 "copy: argument „dx” = 9000000 — " + tooLarge,
                                                 "mirror: opcja „at” = 5500000 — " + tooLarge}));
    ASSERT_EQ(project.shapes().size(), 1u);
    EXPECT_EQ(bounds(project, {project.shapes()[0].id()}).lo.x, 999'995);
}

// The project as a refused call must leave it: its document with the stored script replaced by an empty one.
std::string documentWithoutScript(Project& project) {
    DesignScript::store("", std::nullopt, project);
    return project.data();
}

// A blank project holding only the rectangle "1" (10 × 10 at the origin).
Project withOneRectangle() {
    Project project = Project::blank();
    QV_ASSERT(project.addRect(V(0, 0), 10, 10) == "1");
    return project;
}

// The document of withOneRectangle after a script that did nothing, as documentWithoutScript gives it.
std::string untouchedDocument() {
    Project project = withOneRectangle();
    QV_ASSERT(!runScript("", project).error);
    return documentWithoutScript(project);
}

// One call of each function that names objects by id, IDS standing for its ids; the project holds the
// rectangle "1" (10 × 10 at the origin) and nothing else.
struct IdsCall {
    std::string_view function;
    std::string call;
};
const IdsCall kIdsCalls[] = {
    {"move", "move(IDS, 1, 2)"},
    {"copy", "copy(IDS, 1, 2)"},
    {"rotate", "rotate(IDS, 30)"},
    {"scale", "scale(IDS, 2)"},
    {"mirror", "mirror(IDS)"},
    {"offset", "offset(IDS, 1)"},
    {"extrude", "extrude(IDS, { kind: 'cut', depth: 1 })"},
    {"operation", "operation('profile', IDS, { depth: 1 })"},
    {"vcarve", "vcarve(IDS, { tool: 5 })"},
    {"outline", "outline(IDS)"},
};

// Every function that names objects by id (from the library's table) refuses an id that names no object,
// alone or beside one that does, naming itself and the id; the project stays byte for byte as it was.
TEST(ScriptNatives, IdsNamingNoObjectAreRefusedByEveryFunctionThatTakesThem) {
    const std::string before = untouchedDocument();
    size_t functions = 0;
    for (const ScriptFunction& function : scriptFunctions()) {
        if (function.ids < 0) continue;
        ++functions;
        const auto call = std::find_if(std::begin(kIdsCalls), std::end(kIdsCalls),
                                       [&](const IdsCall& c) { return c.function == function.name; });
        ASSERT_NE(call, std::end(kIdsCalls)) << function.name << " has no call in the table";
        // A function that takes one id gets the id alone.
        const std::vector<std::string> lists = function.name == "outline" ? std::vector<std::string>{"'999'"}
                                                                          : std::vector<std::string>{"['1', '999']", "['999']", "'999'"};
        for (const std::string& ids : lists) {
            std::string script = call->call;
            script.replace(script.find("IDS"), 3, ids);
            Project project = withOneRectangle();
            const ScriptRun run = runScript("try { " + script + "; print('OK') } catch (e) { print(e.message) }", project);
            ASSERT_FALSE(run.error) << script << ": " << *run.error;
            EXPECT_EQ(run.log, std::vector<std::string>{std::string(function.name) + ": nie ma obiektu 999."}) << script;
            EXPECT_EQ(documentWithoutScript(project), before) << script;
        }
    }
    EXPECT_EQ(functions, std::size(kIdsCalls));
    // An id too long to show is shown by its start.
    EXPECT_EQ(printed("try { move(['x'.repeat(100)], 1, 1) } catch (e) { print(e.message) }"),
              "move: nie ma obiektu " + std::string(40, 'x') + "….");
}

// The Polish form of "n arguments" (1 argument, 2–4 argumenty, 5 argumentów, 22 argumenty).
std::string argumentsText(int n) {
    const int ones = n % 10, tens = n % 100;
    if (n == 1) return "1 argument";
    if (ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14)) return std::to_string(n) + " argumenty";
    return std::to_string(n) + " argumentów";
}

// The table holds every function the library declares for scripts (its own helpers start with "__"), each
// with as many arguments as the function's parameters.
TEST(ScriptNatives, TheFunctionTableHoldsEveryLibraryFunction) {
    std::set<std::string> declared, listed;
    const std::string library(DesignScript::prelude);
    const std::regex declaration(R"((?:^|\n)(?:function\s+([A-Za-z]\w*)\s*\(|const\s+([A-Za-z]\w*)\s*=))");
    for (auto m = std::sregex_iterator(library.begin(), library.end(), declaration); m != std::sregex_iterator(); ++m)
        declared.insert((*m)[1].matched ? (*m)[1].str() : (*m)[2].str());
    std::string lengths;
    for (const ScriptFunction& function : scriptFunctions()) {
        listed.insert(std::string(function.name));
        lengths += std::string(function.name) + ".length, ";
    }
    EXPECT_EQ(declared, listed);
    const std::string shown = printed("print([" + lengths + "].join(' '))");
    std::string expected;
    for (const ScriptFunction& function : scriptFunctions())
        expected += (expected.empty() ? "" : " ") + std::to_string(std::max(function.most, 0));
    EXPECT_EQ(shown, expected);
}

// Every function of the library refuses one argument more than it takes, naming itself and both counts,
// before it does anything; with as many as it takes the count is never the reason of a refusal.
TEST(ScriptNatives, EveryFunctionRefusesMoreArgumentsThanItTakes) {
    const std::string before = untouchedDocument();
    size_t checked = 0;
    for (const ScriptFunction& function : scriptFunctions()) {
        const std::string name(function.name);
        if (function.most == ScriptFunction::anyMany) {
            EXPECT_EQ(printed(name + "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)"), "1 2 3 4 5 6 7 8 9 10");
            continue;
        }
        for (const int given : {function.most + 1, function.most + 3}) {
            Project project = withOneRectangle();
            const std::string script = "try { " + name + "(...Array(" + std::to_string(given) + ").fill('1')); print('OK') } "
                                       "catch (e) { print(e.message) }";
            const ScriptRun run = runScript(script, project);
            ASSERT_FALSE(run.error) << script;
            EXPECT_EQ(run.log, std::vector<std::string>{name + ": przyjmuje najwyżej " + argumentsText(function.most) +
                                                        ", podano " + std::to_string(given) + "."})
                << script;
            EXPECT_EQ(documentWithoutScript(project), before) << script;
            ++checked;
        }
        const std::string exact = printed("try { " + name + "(...Array(" + std::to_string(function.most) +
                                          ").fill(undefined)); print('OK') } catch (e) { print(e.message) }");
        EXPECT_EQ(exact.find("przyjmuje"), std::string::npos) << name << ": " << exact;
    }
    EXPECT_GT(checked, 60u);
    // The calls a check found taking extra arguments in silence.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"operation('profile', rect(0, 0, 10, 10), { tool: 1, depth: 2 }, { depth: 5 })",
         "operation: przyjmuje najwyżej 3 argumenty, podano 4."},
        {"circle(0, 0, 5, 1234)", "circle: przyjmuje najwyżej 3 argumenty, podano 4."},
        {"move(rect(0, 0, 10, 10), 1, 2, 3)", "move: przyjmuje najwyżej 3 argumenty, podano 4."},
        {"rect(0, 0, 10, 10, { r: 2 }, 99, 'extra')", "rect: przyjmuje najwyżej 5 argumentów, podano 7."},
        {"seed(1, 2)", "seed: przyjmuje najwyżej 1 argument, podano 2."},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        const ScriptRun run = runScript(std::string("try { ") + c.script + " } catch (e) { print(e.message) }", project);
        EXPECT_EQ(run.log, std::vector<std::string>{c.message}) << c.script;
        EXPECT_EQ(project.operations().size(), 0u) << c.script;
    }
}

// A font the system does not have is refused by name and nothing is made; a name the system has only
// under another (the default Helvetica-Bold) outlines in its stand-in, which the log names once per run.
TEST(ScriptNatives, TextFontsTheSystemLacksAreRefusedAndStandInsNamed) {
    for (const char* font : {"abc", "", "5", "NoSuchFont Bold Italic"}) {
        Project project = Project::blank();
        const ScriptRun run =
            runScript(std::string("try { text('Ab', { font: '") + font + "' }) } catch (e) { print(e.message) }", project);
        EXPECT_EQ(run.log, std::vector<std::string>{std::string("text: nie ma w systemie czcionki „") + font + "” (opcja „font”)."})
            << font;
        EXPECT_TRUE(project.shapes().empty()) << font;
    }
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const a = text('A'); const b = text('B', { x: 20 }); const c = text('C', { font: 'DejaVu Sans', x: 40 });"
        "const d = text('D', { font: 'Helvetica', x: 60 }); print(a.length, b.length, c.length, d.length);",
        project);
    ASSERT_FALSE(run.error) << *run.error;
    EXPECT_EQ(run.log, (std::vector<std::string>{"text: czcionka „Helvetica-Bold” zastąpiona przez „Nimbus Sans Bold”.",
                                                 "text: czcionka „Helvetica” zastąpiona przez „Nimbus Sans Regular”.",
                                                 "2 3 1 2"}));
}

TEST(ScriptNatives, TextIsAllOrNothing) {
    Project project = Project::blank();
    const ScriptRun run = runScript("try { text('Ab', { height: 10, x: 1e12 }) } catch (e) { print(e.message) }", project);
    ASSERT_FALSE(run.error);
    EXPECT_TRUE(project.shapes().empty());
    ASSERT_EQ(run.log.size(), 1u);
}

}  // namespace
}  // namespace qv
