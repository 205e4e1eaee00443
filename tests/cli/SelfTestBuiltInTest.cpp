// The self-test driver's own checks: their lines and place in the run, the sample-project checks, and
// the demonstration files.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "cli/selftest/SelfTestBuiltIn.h"
#include "platform/CAMError.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

using test::ProcessRun;
using test::readAll;
using test::runQuorvane;
using test::TempFolder;
using test::writeAll;

// The order matters, because the lists are compared with the output line by line. This block is
// also all that passes before an unusable fixture ends the run.
const std::vector<std::string> kFirstBlock = {
    "CAD roundtrip",
    "stable IDs",
    "unchanged bytes",
    "row-vector translation",
    "positive bulge semicircle",
    "outside cutter radius",
    "collapsed inner profile",
    "Mach3 modes",
    "target depth",
    "first XY move above stock",
    "deterministic NC after XML roundtrip",
    "pocket tool center containment",
    "helical descent",
    "large spiral hole cleared from the centre (no core left)",
    "zero depth increment",
    "standalone: a Default parameter uses the value saved in the file (no Windows styles)",
    "unknown CAM feature",
    "external XML entities",
};
// Kept apart from the first block because a fixture is loaded between the two; without one, these
// lines follow directly.
const std::vector<std::string> kSecondBlock = {
    "invalid bulge cannot crash drawing",
    "inch drawing refuses mm generator",
    "file without units = mm (the user always works in mm)",
    "cutter larger than hole",
};
// Not part of either block, as it is printed later in the run, next to the tool plan suite.
const std::string kNumberCheck = "Mach3 decimal output never uses exponent notation";

// In the order the checks run. Since the first failure ends them, the order also decides which
// name is reported when a project breaks more than one.
const std::vector<std::string> kFixtureChecks = {
    "Vorel inventory",
    "Vorel byte-preserving save",
    "Vorel holding tabs",
    "Vorel parameter edit",
    "Vorel tabs retained after edit",
    "empty layer retained",
    "Vorel arc bulges retained",
    "Vorel unknown/default fields retained",
    "standalone: Vorel operation generates from values saved in the file",
};

// Line ends are dropped, and a final newline adds no empty entry. Empty text gives an empty list,
// so a caller that takes front() needs output with at least one line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The full self-test runs once, on the first call, and later calls in the same process get the
// stored result. It must therefore stay a run without further options.
const ProcessRun& plainRun() {
    static const ProcessRun run = runQuorvane("--self-test");
    return run;
}

TEST(SelfTestBuiltIn, OwnChecksOpenTheRunAndTheNumberCheckPrecedesTheToolPlanSuite) {
    const ProcessRun& run = plainRun();
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> out = lines(run.out);

    std::vector<std::string> expected;
    for (const auto& name : kFirstBlock) expected.push_back("PASS " + name);
    for (const auto& name : kSecondBlock) expected.push_back("PASS " + name);
    // Guards the next line, where an output shorter than the list would put the end iterator out
    // of range.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);

    // The number check: exactly once, right before the tool plan suite's first line, and never when
    // the tool plan suite runs alone.
    const ProcessRun toolPlan = runQuorvane("--self-test --suite runToolPlanTests");
    ASSERT_EQ(toolPlan.status, 0) << toolPlan.out;
    EXPECT_EQ(toolPlan.out.find(kNumberCheck), std::string::npos);
    // The suite's first line is taken from a run of its own, so this test need not know the name
    // of that check.
    const std::string firstToolPlanLine = lines(toolPlan.out).front();
    size_t numberLines = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != "PASS " + kNumberCheck) continue;
        ++numberLines;
        // A number check on the very last line has no successor to compare, so the test stops here
        // instead of reading past the end.
        ASSERT_LT(i + 1, out.size());
        EXPECT_EQ(out[i + 1], firstToolPlanLine);
    }
    // The loop alone would also pass if the line never appeared.
    EXPECT_EQ(numberLines, 1u);
}

// --demo-dir adds files but no line; --fixture without a value is no fixture.
TEST(SelfTestBuiltIn, DemoFilesAndAValuelessFixtureLeaveTheOutputAsItWas) {
    TempFolder folder;
    // Neither folder exists yet, so the run has to create both levels.
    const std::filesystem::path demo = folder / "a" / "b";
    // The option stands last so that no argument follows that could be taken as its value.
    const ProcessRun run = runQuorvane("--self-test --demo-dir " + demo.string() + " --fixture");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, plainRun().out);

    const Project saved(readAll(demo / "Prosty-profil.cb"));
    EXPECT_EQ(attr(saved.root(), "Name"), "Przykład — profil prostokąta");
    ASSERT_EQ(saved.shapes().size(), 1u);
    // A rectangle of 60 × 40 with its corner at (10, 10); the order of the corners is compared as
    // well.
    EXPECT_EQ(saved.shapes()[0].vertices(), (std::vector<V>{V(10, 10), V(70, 10), V(70, 50), V(10, 50)}));
    ASSERT_EQ(saved.operations().size(), 1u);
    EXPECT_EQ(saved.operations()[0].kind(), "profile");
    const std::string program = readAll(demo / "Prosty-profil-Mach3.nc");
    // The program is generated again from the saved project, so the two files must belong together
    // and the generator must give the same text after a reload.
    EXPECT_EQ(program, Mach3::generate(saved, saved.operations()[0], sampleRun()).text);
    // G21 selects millimetres.
    EXPECT_NE(program.find("G21"), std::string::npos);
}

TEST(SelfTestBuiltIn, SecondDemoRunKeepsTheEarlierProjectAsBackup) {
    TempFolder folder;
    writeAll(folder / "Prosty-profil.cb", "earlier project");
    writeAll(folder / "Prosty-profil-Mach3.nc", "earlier program");
    writeDemonstrationFiles(folder.path());
    EXPECT_EQ(readAll(folder / "Prosty-profil.cb.bak"), "earlier project");
    // Must be read before the second run, which moves this content to the backup.
    const std::string first = readAll(folder / "Prosty-profil.cb");
    EXPECT_EQ(Project(first).shapes().size(), 1u);
    EXPECT_NE(readAll(folder / "Prosty-profil-Mach3.nc"), "earlier program");

    writeDemonstrationFiles(folder.path());
    // There is one backup, holding the state before the latest run: "earlier project" is gone by
    // now.
    EXPECT_EQ(readAll(folder / "Prosty-profil.cb.bak"), first);

    // A plain file stands where the path needs a folder, so the folder below it cannot be created.
    writeAll(folder / "plik", "");
    EXPECT_EQ(test::thrownMessage([&] { writeDemonstrationFiles(folder / "plik" / "x"); }),
              "Nie można utworzyć folderu: " + (folder / "plik" / "x").string() + "\nCzęść ścieżki nie jest folderem.");
}

// A fixture that cannot be read or loaded ends the run after the first block, before everything else.
TEST(SelfTestBuiltIn, UnusableFixtureEndsTheRunWithItsOwnError) {
    TempFolder folder;
    writeAll(folder / "zly.cb", "<Other/>");
    // One file is missing; the other can be read but its root element belongs to no project.
    const struct {
        std::filesystem::path fixture;
        std::string error;
    } cases[] = {
        {folder / "brak.cb", "Nie można odczytać pliku: " + (folder / "brak.cb").string()},
        {folder / "zly.cb", "To nie jest projekt Quorvane (.qvx) ani plik CamBam (.cb)."},
    };
    for (const auto& c : cases) {
        // The corpus folder is given too, yet no line of it is expected: the fixture's error comes
        // first.
        const ProcessRun run = runQuorvane("--self-test --corpus " + folder.path().string() + " --fixture " +
                                           c.fixture.string());
        EXPECT_EQ(run.status, 1) << run.out;
        std::vector<std::string> expected;
        for (const auto& name : kFirstBlock) expected.push_back("PASS " + name);
        expected.push_back(c.error);
        EXPECT_EQ(lines(run.out), expected);
    }
}

// A project with the keyboard sample's inventory: 326 shapes (one polyline with 265 bulged vertices),
// 30 operations with 40 HoldingTab elements among them, a layer without a name, and operation 0 carrying
// DrillingMethod "SpiralMill_CW". The edit runs on the project before it is written.
std::string sampleLikeProject(const std::function<void(Project&)>& edit) {
    Project p = Project::blank();
    // The 326 shapes are this rectangle, the polyline and 324 circles. All the operations are
    // built on the rectangle.
    const std::string rect = p.addRect(V(0, 0), 50, 30);
    std::vector<V> wave;
    // The bulge alternates between -0.2 and 0.2. The closing vertex added after the loop has none,
    // so 265 of the 266 vertices are bulged.
    for (int i = 0; i < 265; ++i) wave.push_back(V(i, 100, 0, i % 2 ? 0.2 : -0.2));
    wave.push_back(V(265, 100));
    p.addPolyline(wave, false);
    // Thirty circles to a row, 10 apart, upwards from y = 200. Circle 323 is in column 23 of row
    // 10, at (230, 300).
    for (int i = 0; i < 324; ++i) p.addCircle(V(10 * (i % 30), 200 + 10 * (i / 30)), 4);
    for (int i = 0; i < 30; ++i) createOperation(p, "profile", {rect}, CAMSettings(), false, sampleTools());
    put(p.operations()[0].node(), "DrillingMethod", "SpiralMill_CW");
    // Operations 10 to 29 get two tabs each, 20 × 2 = 40. One lies directly under Tabs and the
    // other inside a Group, so a count has to look below the first level.
    for (size_t i = 10; i < 30; ++i) {
        xmlNode* tabs = appendElement(p.operations()[i].node(), "Tabs");
        appendElement(tabs, "HoldingTab");
        appendElement(appendElement(tabs, "Group"), "HoldingTab");
    }
    setAttr(appendElement(ensure(p.root(), "layers"), "layer"), "name", "");
    // The edit comes last so that it finds the complete inventory and can break one feature of it.
    edit(p);
    p.setChanged(true);
    return p.data();
}

TEST(SelfTestBuiltIn, FixtureChecksPassOnAProjectWithTheSampleInventory) {
    TempFolder folder;
    writeAll(folder / "sample.cb", sampleLikeProject([](Project&) {}));
    SuiteChecks checks("", "TEST FAIL: ");
    SelfTestBuiltIn builtIn(checks);
    ::testing::internal::CaptureStdout();
    builtIn.runFixtureChecks(folder / "sample.cb");
    std::string expected;
    for (const auto& name : kFixtureChecks) expected += "PASS " + name + "\n";
    // The exact text is compared, so a check that is added, renamed or moved has to be changed in
    // the list too.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
    EXPECT_EQ(checks.passed(), 9);
}

// Each edit breaks one feature and leaves the checks before it passing. One more circle makes 327
// shapes and fails the inventory, while detaching one tab leaves 39 and fails only the tab check.
TEST(SelfTestBuiltIn, FixtureChecksFailOnTheFirstMissingFeature) {
    // Finds the wave by its 266 vertices and returns the element of its first point, whose bulge
    // one of the cases removes.
    auto firstPRef = [](Project& p) {
        for (const Shape& shape : p.shapes())
            if (shape.kind() == "pline" && shape.vertices().size() == 266) return elements(child(shape.node(), "pts"))[0];
        // If the sample no longer has such a polyline, the case fails with this message instead of
        // editing another shape.
        throw CAMError("no wave");
    };
    const struct {
        std::string failure;
        std::function<void(Project&)> edit;
    } cases[] = {
        {"Vorel inventory", [](Project& p) { p.addCircle(V(-50, -50), 4); }},
        {"Vorel holding tabs", [](Project& p) { p.detach(child(child(p.operations()[29].node(), "Tabs"), "HoldingTab")); }},
        {"empty layer retained",
         [](Project& p) {
             for (xmlNode* layer : elements(child(p.root(), "layers")))
                 if (attr(layer, "name") == "") setAttr(layer, "name", "x");
         }},
        {"Vorel arc bulges retained", [&](Project& p) { removeAttr(firstPRef(p), "b"); }},
        {"Vorel unknown/default fields retained",
         [](Project& p) { put(p.operations()[0].node(), "DrillingMethod", "CannedCycle"); }},
        {"standalone: Vorel operation generates from values saved in the file",
         [](Project& p) {
             // With every operation disabled, none is left to generate a program from.
             for (const Operation& op : p.operations()) setAttr(op.node(), "Enabled", "false");
         }},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        writeAll(folder / "sample.cb", sampleLikeProject(c.edit));
        SuiteChecks checks("", "TEST FAIL: ");
        SelfTestBuiltIn builtIn(checks);
        ::testing::internal::CaptureStdout();
        // The exception is caught inside thrownMessage, so the capture of the output is always
        // closed before the next case opens one.
        const std::string message = test::thrownMessage([&] { builtIn.runFixtureChecks(folder / "sample.cb"); });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(message, "TEST FAIL: " + c.failure);
    }

    TempFolder folder;
    // One circle and no operations: the project loads, but the first check already fails, so none
    // is counted as passed.
    writeAll(folder / "tiny.cb", "<CADFile><layers><layer><objects><circle id=\"1\" c=\"0,0,0\" d=\"4\"/></objects>"
                                 "</layer></layers></CADFile>");
    SuiteChecks checks("", "TEST FAIL: ");
    SelfTestBuiltIn builtIn(checks);
    EXPECT_EQ(test::thrownMessage([&] { builtIn.runFixtureChecks(folder / "tiny.cb"); }), "TEST FAIL: Vorel inventory");
    EXPECT_EQ(checks.passed(), 0);
}

}  // namespace
}  // namespace qv
