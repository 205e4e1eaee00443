// The script runner: the library's values, printing, errors with their lines, the limits of time and
// memory and the cancellation token on this thread and in a child process, and the log.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "document/Project.h"
#include "document/V.h"
#include "document/Xml.h"
#include "camsetup/VCarveJobs.h"
#include "platform/CAMCancellation.h"
#include "platform/LanguageScope.h"
#include "scripting/DesignScript.h"
#include "scripting/ScriptTestSupport.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::printed;
using test::runScript;

// The third and fourth checks are about repeatability. Seeds 0 and 1 must fill the table
// identically, and going back to seed 5 after seed 9 must give the same noise again, so a seed
// sets the whole state and does not build on the one before it.
TEST(DesignScriptRun, LibraryNoiseValues) {
    EXPECT_EQ(printed("print(__perm.slice(0, 4))"), "[55,49,229,178]");
    const std::string values = printed("print(noise(0.5, 0.5), noise(1.3, 2.7), fbm(1.3, 2.7), noise(3, 7))");
    // The last variable starts at 1, not 0, so the zero expected of it below has to come from the
    // printed text and not from its initial value.
    double a = 0, b = 0, c = 0, d = 1;
    ASSERT_EQ(std::sscanf(values.c_str(), "%lf %lf %lf %lf", &a, &b, &c, &d), 4) << values;
    EXPECT_NEAR(a, -0.176775, 1e-13);
    EXPECT_NEAR(b, 0.326119134478032, 1e-13);
    EXPECT_NEAR(c, 0.199871002216423, 1e-13);
    // Compared exactly, unlike the three above: at whole-number coordinates such as (3, 7) the
    // noise has to be zero, with no rounding residue.
    EXPECT_EQ(d, 0);
    EXPECT_EQ(printed("seed(0); const a = __perm.join(); seed(1); print(a === __perm.join())"), "true");
    EXPECT_EQ(printed("seed(5); const a = noise(2.5, 0.25); seed(9); seed(5); print(a === noise(2.5, 0.25))"), "true");
}

// Some rows pin edge cases. smoothstep past its upper edge stays at 1, and the bounds of no points
// run from Infinity to -Infinity, so a script has to check for an empty list itself. __ids
// flattens nested lists into strings and takes a lone value as a list of one. The __poly row
// replaces a point after the first call and still gets an equal result for the same array, whose
// own keys stay three. lowestY at x = 20 is null because the points reach only x = 10.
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
        {"const p = [[0, 0], [10, 0], [10, 10]]; const h = __poly('lowestY', p); p[0] = [5, 5];"
         "print(h === __poly('lowestY', p), Object.keys(p).length, lowestY(p, 20))",
         "true 3 null"},
        {"print(typeof readFile, typeof load, typeof require, typeof fetch, typeof XMLHttpRequest)",
         "undefined undefined undefined undefined undefined"},
    };
    for (const auto& c : cases) EXPECT_EQ(printed(c.script), c.line) << c.script;
}

TEST(DesignScriptRun, PrintLogsRectangleIdAndRingCount) {
    Project project = Project::blank();
    const ScriptRun run = runScript("const a = rect(0, 0, 5, 5); const t = text('Ab', { height: 8 }); print('id', a, t.length);", project);
    // Fatal, because the checks below index the log. The message reads the error only when the
    // assertion fails, which is exactly when there is one to read.
    ASSERT_FALSE(run.error) << *run.error;
    // The default font is outlined in its stand-in, which the run names first.
    ASSERT_EQ(run.log.size(), 2u);
    EXPECT_EQ(run.log[0], "text: czcionka „Helvetica-Bold” zastąpiona przez „Nimbus Sans Bold”.");
    // The rectangle is the first object of a blank project, hence id 1. All the other shapes come
    // from the text, so the length of the list text() returned must equal the shape count less
    // one.
    EXPECT_EQ(run.log[1], "id 1 " + std::to_string(run.output.shapes.size() - 1));
}

// Each row fixes both the line and the wording. A thrown plain value such as 5 carries no
// position, hence the question mark. An error inside a function is put on the line of the failing
// call (2), not on the line that called the function (4). With several options missing, one is
// named: surface({ width: 1 }) lacks height and z, and the message speaks of height.
TEST(DesignScriptRun, ErrorsNameTheLineOfTheUsersScript) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"const x = ;", "Linia 1: SyntaxError: Unexpected token ';'"},
        {"// a\n\nrect(0, 0, -5, 5);", "Linia 3: Error: rect: argument „w” = -5 — Wymiary muszą być dodatnie."},
        {"function f() {\n  circle('x', 0, 1);\n}\nf();",
         "Linia 2: Error: circle: argument „cx” musi być liczbą skończoną, a jest \"x\"."},
        {"\nthrow 5;", "Linia ?: 5"},
        {"null.x;", "Linia 1: TypeError: null is not an object (evaluating 'null.x')"},
        {"surface({ width: 1 });", "Linia 1: Error: surface: brak opcji „height” — podaj width, height i funkcję z(u, v)"},
        {"surface({ height: 1, z: () => -1 });", "Linia 1: Error: surface: brak opcji „width” — podaj width, height i funkcję z(u, v)"},
        {"surface({ width: 1, height: 1 });", "Linia 1: Error: surface: brak opcji „z” — podaj width, height i funkcję z(u, v)"},
    };
    for (const auto& c : cases) {
        Project project = Project::blank();
        // A run that ends without an error turns into an empty string here, so it shows up as an
        // ordinary mismatch and no empty optional is dereferenced.
        EXPECT_EQ(runScript(c.script, project).error.value_or(""), c.error) << c.script;
    }
}

// A surface's heights are judged as the function gives them, not as 32 bits hold them: any height above 0
// (however large) is clipped and counted, any at or below -1000 mm (however far) refused as such, any
// between kept above -1000.
TEST(DesignScriptRun, SurfaceHeightsAreJudgedAsTheFunctionGivesThem) {
    // The rows sit where 32-bit storage would change the verdict. 1e-50 would become 0 and 1e300
    // infinity, yet both count as above zero. Near 1000 such numbers lie about 0.000061 apart, so
    // -999.99999 would round to -1000; the model must hold the next value above it,
    // -999.9999389648438. The count of 16 is the 4 × 4 mm surface at a cell of 1 mm.
    const struct {
        const char* z;
        const char* error;    // empty: the surface is made
        const char* clipped;  // the clipping line's count, when there is one
        double lowest;
    } cases[] = {
        {"5", "", "16 punktów", 0},
        {"1e300", "", "16 punktów", 0},
        {"1e-50", "", "16 punktów", 0},
        {"Infinity", "Linia 1: Error: surface: funkcja z zwróciła NaN lub nieskończoność.", "", 0},
        {"NaN", "Linia 1: Error: surface: funkcja z zwróciła NaN lub nieskończoność.", "", 0},
        {"-1000", "Linia 1: Error: surface: wysokość poniżej −1000 mm.", "", 0},
        {"-1e39", "Linia 1: Error: surface: wysokość poniżej −1000 mm.", "", 0},
        {"-1e300", "Linia 1: Error: surface: wysokość poniżej −1000 mm.", "", 0},
        {"-999.99999", "", "", -999.9999389648438},
        {"-2.5", "", "", -2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z);
        Project project = Project::blank();
        ReliefCache reliefs;
        // Called directly and not through runScript, because the relief cache handed to the run is
        // needed again below to read the heights of the model it made.
        const ScriptRun run = DesignScript::run(std::string("surface({ width: 4, height: 4, cell: 1, z: () => ") + c.z + " });",
                                                std::nullopt, project, sampleTools(), reliefs, {});
        EXPECT_EQ(run.error.value_or(""), c.error);
        // Tests the first character, so an empty string means that no error is expected. A refused
        // surface must also leave no model behind, and with no model there is nothing further to
        // check.
        if (*c.error) {
            EXPECT_TRUE(models3D(project).empty());
            continue;
        }
        ASSERT_EQ(models3D(project).size(), 1u);
        const bool clipped = *c.clipped;
        ASSERT_EQ(run.log.size(), clipped ? 1u : 0u);
        if (clipped) {
            // The leading colon and space tie the match to the start of the number: a count of 116
            // would contain "16 punktów" but not ": 16 punktów".
            EXPECT_NE(run.log[0].find(std::string(": ") + c.clipped + " miało z > 0"), std::string::npos) << run.log[0];
        }
        const auto relief = reliefs.relief(models3D(project).front());
        ASSERT_TRUE(relief);
        // An exact comparison is right here, since each expected height is a number that 32 bits
        // hold without loss.
        EXPECT_EQ(relief->lowest(), c.lowest);
    }
}

// A script error differs from a time, memory or cancellation stop: the work done before it stays
// in the project. Two shapes are expected because the rectangle passed to operation() is an
// argument, made before the call that fails on the unknown tool.
TEST(DesignScriptRun, FailedRunKeepsWhatWasMadeAndStoresTheScript) {
    Project project = Project::blank();
    const std::string script = "print('a'); rect(0, 0, 5, 5); print('b'); operation('profile', rect(0,0,5,5), { tool: 999 });";
    const ScriptRun run = runScript(script, project);
    EXPECT_EQ(run.error.value_or(""), "Linia 1: Error: operation: opcja „tool” = 999 — T999 nie ma w bibliotece narzędzi; podaj też "
                                      "średnicę („diameter”) frezu.");
    EXPECT_EQ(run.log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(run.output.shapes.size(), 2u);
    // The record kept in the project must list the same shapes as the returned result, even though
    // the run failed; the source is stored too.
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
    // The colours are read from the project's XML. A layer that was not written gives an empty
    // string through operator[], so the comparisons below fail plainly.
    std::map<std::string, std::string> colours;
    for (xmlNode* layer : elements(child(project.root(), "layers")))
        colours[attr(layer, "name").value_or("")] = attr(layer, "color").value_or("");
    EXPECT_EQ(colours["Skrypt"], "255,170,60");
    EXPECT_EQ(colours["A"], "255,0,0");
    // Layer B was given no colour and takes the same one as the script's default layer.
    EXPECT_EQ(colours["B"], "255,170,60");
    // Ids count up from 1 in a blank project, so these are the last and the first rectangle: the
    // final layer call must lead back to the layer in use before any call, not to a new one.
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
    // Three operations are asked for by name and the extrusion brings one of its own, which makes
    // four. The summary still lists the extrusion separately, and the two objects are the
    // rectangle and the circle.
    EXPECT_EQ(run.output.operations, 4);
    EXPECT_EQ(run.output.summary(), "obiekty: 2, wyciągnięcia: 1, operacje CAM: 4, V-carving: 0, powierzchnie 3D: 0");
}

// A project with an object and the record of an earlier run, so that "untouched" covers both.
Project projectWithAnEarlierRun() {
    Project project = Project::blank();
    project.addRect(V(0, 0), 5, 5);
    const ScriptRun earlier = runScript("circle(1, 1, 2);", project);
    // This must stay a non-fatal check: googletest's ASSERT macros return without a value, which
    // does not compile in a function that returns a Project.
    EXPECT_FALSE(earlier.error) << *earlier.error;
    return project;
}

// A WebAssembly function that loops for ever: the engine's own time limit never stops it.
constexpr const char* kWasmLoop =
    "print('x'); const m = new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 4, 1, 96, 0, 0,"
    " 3, 2, 1, 0, 7, 5, 1, 1, 102, 0, 0, 10, 9, 1, 7, 0, 3, 64, 12, 0, 11, 11]));"
    "new WebAssembly.Instance(m).exports.f();";

// The rows differ in what keeps the script alive: a plain loop, a loop that catches whatever is
// thrown into it, promise jobs that queue each other, a long native call and WebAssembly. In each
// case the lines printed before the stop are still reported, while the project is left alone.
TEST(DesignScriptRun, EndlessScriptsStopAtTheTimeLimitAndLeaveTheProjectAsItWas) {
    const struct {
        const char* script;
        bool inChild;  // else on this thread, where promise jobs and WebAssembly cannot be stopped
        std::vector<std::string> log;
    } cases[] = {
        {"print('x'); while (true) {}", false, {"x"}},
        {"for (;;) { try { while (true) {} } catch (e) {} }", false, {}},
        {"print('x'); while (true) {}", true, {"x"}},
        {"for (;;) { try { while (true) {} } catch (e) {} }", true, {}},
        {"print('x'); function f() { Promise.resolve().then(f); } f();", true, {"x"}},
        {"(async () => { for (;;) await 0; })();", true, {}},
        {"const r = rect(0, 0, 1, 1); const big = new Proxy([], { get: (t, k) => k === 'length' ? 4294967295 : r });"
         "for (;;) { try { __move(big, 1, 1); } catch (e) {} }",
         true, {}},
        {kWasmLoop, true, {"x"}},
    };
    // A child's limit counts from its start, which takes a good part of a second on an idle machine, more
    // than two when every core is busy with other tests, and about a second under ThreadSanitizer: it gets
    // room to print before it is stopped.
#if defined(__SANITIZE_THREAD__)
    constexpr int threadLimit = 5;
#else
    constexpr int threadLimit = 1;
#endif
    // An AddressSanitizer child on a busy machine has been seen to need more than five seconds to start.
#if defined(__SANITIZE_ADDRESS__)
    constexpr int childLimit = 10;
#else
    constexpr int childLimit = 5;
#endif
    for (const auto& c : cases) {
        // The limit also goes into the expected message, so the two have to be taken from the same
        // value.
        const int limit = c.inChild ? childLimit : threadLimit;
        const std::string stopped =
            "Skrypt przekroczył limit czasu (" + std::to_string(limit) + " s) i został przerwany.";
        Project project = projectWithAnEarlierRun();
        // The whole project as text, taken after the earlier run, so a lost or replaced record of
        // that run would show up as well as a stray shape.
        const std::string before = project.data();
        const auto start = std::chrono::steady_clock::now();
        const ScriptRun run =
            c.inChild ? test::runScriptInChild(c.script, project, limit) : runScript(c.script, project, limit);
        // A wide margin over the longest limit used here, 10 s. It catches a run that ends with
        // the right message but much too late.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30) << c.script;
        EXPECT_EQ(run.error.value_or(""), stopped) << c.script;
        EXPECT_EQ(run.log, c.log) << c.script;
        EXPECT_EQ(project.data(), before) << c.script;
        EXPECT_FALSE(project.targetLayer);
    }
}

TEST(DesignScriptRun, LoopsStopByTheWallClockWhenTheProcessIsStarved) {
    // This thread and a spinning one share one processor, so the script gets about half of it. Stopped
    // by the wall clock it has used well under a second of processor time; a limit on processor time
    // would have let it run two seconds.
    cpu_set_t saved, one;
    // The original processor set is put back at the end, because later tests run on this same
    // thread. Both affinity assertions come before the spinner starts: an early return with a
    // joinable std::thread would end the whole process.
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::thread spinner([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        // Relaxed order is enough, since the flag only ends the loop and no other data is handed
        // over with it.
        while (!stop.load(std::memory_order_relaxed)) {
        }
    });
    // The clock counts the processor time of the calling thread alone. It therefore leaves out the
    // spinner, and it has to be read on the thread that runs the script.
    const auto cpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    Project project = Project::blank();
    const double before = cpuSeconds();
    const ScriptRun run = runScript("while (true) {}", project, 1);
    const double used = cpuSeconds() - before;
    // The spinner is stopped and joined before anything is checked, and the checks after it are
    // non-fatal, so a failed expectation can neither leave it spinning nor skip restoring the
    // affinity.
    stop = true;
    spinner.join();
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit czasu (1 s) i został przerwany.");
    // One second of wall time at about half a processor is some 0.5 s of use. A limit on processor
    // time would need a full second, so 0.9 separates the two and leaves room for uneven
    // scheduling.
    EXPECT_LT(used, 0.9);
}

// The second script allocates from promise jobs, so the bound must also hold once the main script
// has returned. Each of its rounds adds a million 8-byte numbers, 8 MB, and passes 400 MB after
// about 50.
TEST(DesignScriptRun, GrowingScriptsStopAtTheMemoryBoundAndLeaveTheProjectAsItWas) {
    for (const char* script : {"const a = []; for (;;) a.push(new Array(100000).fill(1.5));",
                               "const a = []; function f() { a.push(new Float64Array(1000000).fill(1.5)); Promise.resolve().then(f); }"
                               " f();"}) {
        Project project = projectWithAnEarlierRun();
        const std::string before = project.data();
        // The minute allowed is there so that memory runs out first; the expected message shows
        // the bound of 400,000,000 bytes as 0.4 GB.
        const ScriptRun run = test::runScriptInChild(script, project, 60, 400'000'000);
        EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit pamięci (0.4 GB) i został przerwany.") << script;
        EXPECT_EQ(project.data(), before) << script;
    }
}

// A string or array past the engine's own limits ends the run as the memory bound does, in Polish, with
// the project as it was, in a child process and on this thread; a script may still catch it itself.
TEST(DesignScriptRun, TheEnginesOwnOutOfMemoryIsTheMemoryBound) {
    // The first script doubles a one-character string and would reach 2 ** 31 characters after 31
    // rounds; the second asks for that length at once. Both draw a rectangle first, so an
    // unchanged project shows that finished work is dropped too.
    for (const char* script : {"rect(0, 0, 5, 5); let s = 'x'; for (;;) s += s;", "rect(0, 0, 5, 5); 'x'.repeat(2 ** 31);"}) {
        Project here = projectWithAnEarlierRun();
        const std::string before = here.data();
        EXPECT_EQ(runScript(script, here).error.value_or(""),
                  "Skrypt przekroczył limit pamięci (2 GB) i został przerwany.")
            << script;
        EXPECT_EQ(here.data(), before) << script;
#ifdef QUORVANE_EXECUTABLE
        Project child = projectWithAnEarlierRun();
        const std::string childBefore = child.data();
        // The message names the bound the run was given, 0.4 GB here against 2 GB above, although
        // it is the engine that refuses the string.
        const ScriptRun run = test::runScriptInChild(script, child, 60, 400'000'000);
        EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit pamięci (0.4 GB) i został przerwany.") << script;
        EXPECT_EQ(child.data(), childBefore) << script;
#endif
    }
    Project project = Project::blank();
    // Once the script has caught the error the run counts as successful, so the failure must be
    // judged by what escapes the script and not by the engine having raised it.
    const ScriptRun caught = runScript("try { 'x'.repeat(2 ** 31); } catch (e) { print(e.name); }", project);
    EXPECT_FALSE(caught.error);
    EXPECT_EQ(caught.log, std::vector<std::string>{"RangeError"});
}

// The first script succeeds with every kind of output it asks for; the second fails halfway on an
// unknown tool. The child therefore has to bring back an error and partial work as faithfully as a
// finished result.
TEST(DesignScriptRun, ChildRunsGiveWhatRunsOnThisThreadGive) {
    for (const char* script :
         {"print('a', 1); const r = rect(0, 0, 30, 20); operation('pocket', r, { depth: 2, tool: 1 });"
          "extrude(circle(10, 10, 4), { kind: 'through', tool: 2 });"
          "surface({ name: 'K', x: 40, y: 0, width: 10, height: 10, cell: 1, z: (u, v) => -u / 20 }); print('b');",
          "print('a'); rect(0, 0, 5, 5); operation('profile', rect(0, 0, 5, 5), { tool: 999 });"}) {
        Project here = projectWithAnEarlierRun();
        // Copied before the first run alters the original, so both runs start from the same
        // objects, the same record and the same next id. Without that the comparison of the two
        // texts below would mean nothing.
        Project child(here.data());
        const ScriptRun expected = runScript(script, here);
        const ScriptRun run = test::runScriptInChild(script, child);
        EXPECT_EQ(run.error, expected.error) << script;
        EXPECT_EQ(run.log, expected.log) << script;
        EXPECT_EQ(run.output, expected.output) << script;
        EXPECT_EQ(child.data(), here.data()) << script;
        // Equal text is not enough: taking over the child's result must also mark the project as
        // changed.
        EXPECT_TRUE(child.changed());
        EXPECT_FALSE(child.targetLayer);
    }
}

// The names a run gives to what it makes (an operation, an extrusion and its operation, a V-carve job, a
// surface) are those of the menus in the interface language, in a child process as on this thread; a name
// the script gives is kept as written.
TEST(DesignScriptRun, NamesARunGivesAreInTheInterfaceLanguage) {
    const char* script =
        "const r = rect(0, 0, 30, 20); operation('pocket', r, { depth: 2, tool: 1 });"
        "extrude(circle(50, 10, 12), { kind: 'through', tool: 2 });"
        "extrude(circle(70, 10, 12), { kind: 'cut', depth: 1, tool: 1, name: 'A' });"
        "vcarve(text('V', { height: 10, x: 0, y: 30 }), { tool: 5, maxDepth: 2 });"
        "surface({ x: 100, y: 0, width: 10, height: 10, cell: 1, z: (u, v) => -u / 20 });";
    struct Case {
        const char* code;
        std::vector<std::string> operations, features;
        std::string job, surface;
    };
    const Case cases[] = {
        {"pl", {"Kieszeń 1", "Wyciągnięcie: Skrypt", "Wyciągnięcie: A"}, {"Skrypt", "A"}, "V-carving (skrypt)", "Powierzchnia"},
        {"cs", {"Kapsa 1", "Vysunutí: Skript", "Vysunutí: A"}, {"Skript", "A"}, "V-carving (skript)", "Plocha"},
        {"zh", {"型腔 1", "拉伸： 脚本", "拉伸： A"}, {"脚本", "A"}, "V 雕刻（脚本）", "曲面"},
    };
    // Both runs take place in the same language, and once their projects are found equal, the name
    // checks on the child's project hold for the other one too.
    for (const Case& c : cases) {
        test::LanguageScope language(c.code);
        Project here = Project::blank();
        Project child = Project::blank();
        ASSERT_FALSE(runScript(script, here).error) << c.code;
        const ScriptRun run = test::runScriptInChild(script, child);
        ASSERT_FALSE(run.error) << c.code << ": " << *run.error;
        EXPECT_EQ(child.data(), here.data()) << c.code;
        std::vector<std::string> operations, features;
        // The pocket comes first, then the operation of each extrusion in script order. A name
        // given by the script replaces only the default part: 'A' stays as written, and the
        // operation's prefix before it is still translated.
        for (const Operation& operation : child.operations()) operations.push_back(operation.name());
        for (const ExtrudeFeature& feature : extrudes(child)) features.push_back(feature.name);
        EXPECT_EQ(operations, c.operations) << c.code;
        EXPECT_EQ(features, c.features) << c.code;
        // Fatal, because the next check takes the first element of the list; the same goes for the
        // models below.
        ASSERT_EQ(vcarveJobs(child).size(), 1u);
        EXPECT_EQ(vcarveJobs(child).front().name, c.job) << c.code;
        ASSERT_EQ(models3D(child).size(), 1u);
        EXPECT_EQ(models3D(child).front().name, c.surface) << c.code;
    }
}

// The proxy claims 4294967295 elements without storing any and answers each index with r, so a
// single __move call would run natively far past 0.2 s. The script catches what that call throws,
// yet the run must still end as timed out and not as a success.
TEST(DesignScriptRun, NativeLoopsGiveUpAtTheDeadlineEvenWhenTheScriptCatches) {
    Project project = Project::blank();
    const ScriptRun run = runScript(
        "const r = rect(0, 0, 1, 1); const big = new Proxy([], { get: (t, k) => k === 'length' ? 4294967295 : r });"
        "try { __move(big, 1, 1); } catch (e) { print(e.message); }",
        project, 0.2);
    EXPECT_EQ(run.error.value_or(""), "Skrypt przekroczył limit czasu (0.2 s) i został przerwany.");
}

TEST(DesignScriptRun, CancelledRunsStopWithTheirMessageAndLeaveTheProjectAsItWas) {
    const struct {
        const char* script;
        bool inChild;
        std::vector<std::string> log;
    } cases[] = {
        {"print('x'); while (true) {}", false, {"x"}},
        // The script catches what the native loop throws; the engine still ends it.
        {"const r = rect(0, 0, 1, 1); const big = new Proxy([], { get: (t, k) => k === 'length' ? 4294967295 : r });"
         "for (;;) { try { __move(big, 1, 1); } catch (e) {} }",
         false, {}},
        {"print('x'); while (true) {}", true, {"x"}},
        {kWasmLoop, true, {"x"}},
    };
    for (const auto& c : cases) {
        Project project = projectWithAnEarlierRun();
        const std::string before = project.data();
        // The run gets only a pointer to the token and the canceller thread a reference, so the
        // token has to outlive both; the join below comes before the end of its scope.
        CAMCancellation token;
        ReliefCache reliefs;
        DesignScript::RunOptions options;
        options.cancellation = &token;
        std::atomic<bool> printedFirst{false};
        // Atomic, because the canceller thread reads it while the run is still going on.
        options.onLog = [&](const std::string&) { printedFirst = true; };
#ifdef QUORVANE_EXECUTABLE
        // Naming a program is what sends the run to a child process; left unset, the script runs
        // on this thread.
        if (c.inChild) options.program = QUORVANE_EXECUTABLE;
#else
        if (c.inChild) continue;
#endif
        // Cancelled once the script runs; a child reports its lines only at its end, so it gets the time it
        // takes to start and print on a busy machine.
        std::thread canceller([&] {
            // The wait ends at the first printed line or after its cap. The script with the proxy
            // prints nothing, so it is cancelled only when the 300 ms are over.
            const auto start = std::chrono::steady_clock::now();
            while (!printedFirst && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(c.inChild ? 3000 : 300))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A line printed on this thread shows only that the script has reached print; the
            // pause lets it get into the endless loop, so that the loop is what gets cancelled.
            if (!c.inChild) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            token.cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        const ScriptRun run = DesignScript::run(c.script, std::nullopt, project, sampleTools(), reliefs, options);
        canceller.join();
        // Far below the minute of the time limit: the token stopped it.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20) << c.script;
        // Cancellation has its own message, which tells it apart from the time limit that would
        // also end these scripts.
        EXPECT_EQ(run.error.value_or(""), "Przerwano.") << c.script;
        // For the child rows this also checks that lines printed before the cancellation still
        // arrive, although the script never finished.
        EXPECT_EQ(run.log, c.log) << c.script;
        EXPECT_EQ(project.data(), before) << c.script;
        EXPECT_FALSE(project.targetLayer);
    }
}

TEST(DesignScriptRun, ARunCancelledBeforeItStartsTouchesNothing) {
    for (const bool inChild : {false, true}) {
        Project project = projectWithAnEarlierRun();
        const std::string before = project.data();
        CAMCancellation token;
        // Cancelled before the run is even called, so the token must be looked at before any work
        // starts.
        token.cancel();
        ReliefCache reliefs;
        DesignScript::RunOptions options;
        options.cancellation = &token;
        // Starting this path could only fail, so getting the cancellation message below shows that
        // the token was checked before any attempt to launch.
        if (inChild) options.program = "/nonexistent/program";  // never started
        const ScriptRun run = DesignScript::run("rect(0, 0, 5, 5);", std::nullopt, project, sampleTools(), reliefs, options);
        EXPECT_EQ(run.error.value_or(""), "Przerwano.");
        EXPECT_TRUE(run.log.empty());
        EXPECT_EQ(project.data(), before);
    }
}

TEST(DesignScriptRun, LogIsCappedWithOneClosingLine) {
    Project project = Project::blank();
    const ScriptRun run = runScript("for (let i = 0; i < 100010; i++) print(i);", project);
    // The script prints its own counter, so index and text agree: the last kept line, 99999, puts
    // the cap at 100,000 lines. The other ten are replaced by a single closing line, giving
    // 100,001 in all.
    ASSERT_EQ(run.log.size(), DesignScript::maxLogLines + 1);
    EXPECT_EQ(run.log[DesignScript::maxLogLines - 1], "99999");
    EXPECT_EQ(run.log.back(), "… (dalsze linie wydruku pominięte)");
}

}  // namespace
}  // namespace qv
