// The editing and vertex-editing self-tests with a sample project: their fixture checks and errors.
#include "sketch/selftest/SketchSelfTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "TestSupport.h"
#include "document/NumberText.h"

namespace qv {
namespace {

// Two tabbed circles "540" and "541", a circle and an editable arc polyline without tabs, and 30
// operations of which one holds all 40 tabs.
std::string sampleProject(bool withTabs, bool withPolyline) {
    std::string operations;
    // The loop writes "Op 0" to "Op 28"; profile B, appended after them, is the thirtieth
    // operation and the one whose primitives name 540 and 541.
    for (int i = 0; i < 29; ++i) operations += "<pocket><Name>Op " + std::to_string(i) + "</Name></pocket>";
    return "<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects>"
           "<circle id=\"540\" c=\"0,0,0\" d=\"30\"/><circle id=\"541\" c=\"50,0,0\" d=\"12\"/>"
           "<circle id=\"7\" c=\"90,0,0\" d=\"4\"/>" +
           std::string(withPolyline ? "<pline id=\"8\" Closed=\"true\"><pts><p b=\"0.5\">0,40,0</p><p>10,40,0</p>"
                                      "<p b=\"0.25\">10,50,0</p></pts></pline>"
                                    : "") +
           "</objects></layer></layers><parts><part Name=\"P\"><machineops>" + operations +
           "<profile><Name>B</Name><primitive><prim>540</prim><prim>541</prim></primitive>" +
           (withTabs ? "<Tabs>" + test::circleTabs("540") + test::circleTabs("541") + "</Tabs>" : std::string()) +
           "</profile></machineops></part></parts></CADFile>";
}

// The suite's count with its output captured, or the message it threw.
template <typename Suite>
std::string run(Suite suite, const std::filesystem::path& file, std::int64_t& passed) {
    ::testing::internal::CaptureStdout();
    // A throw from the suite becomes text here, so control still reaches the line that ends the
    // capture. The assignment then never happens, and passed keeps the value it had before the
    // call.
    std::string message = test::thrownMessage([&] { passed = suite(file); });
    // The capture has to end before the next run, since gtest allows one stdout capture at a time.
    // If the suite threw, what it had printed is dropped in favour of the message.
    const std::string out = ::testing::internal::GetCapturedStdout();
    return message.empty() ? out : message;
}

TEST(SketchSelfTests, SampleProjectAddsTheFixtureChecks) {
    const auto folder = test::freshFolder("sketch-self-tests");
    // One file serves both suites: the editing suite needs the tabs and the vertex suite needs the
    // polyline.
    test::writeAll(folder / "sample.cb", sampleProject(true, true));
    std::int64_t passed = 0;
    std::string out = run(runEditingTests, folder / "sample.cb", passed);
    // The totals are exact, so adding or dropping a check in a suite means changing the number
    // here. Streaming the text shows the thrown message if the suite ended early.
    EXPECT_EQ(passed, 25) << out;
    EXPECT_NE(out.find("PASS Editing Vorel mirrored rotation preserves outward normals\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS Editing save/reload transformed tab normals 541\n"), std::string::npos) << out;

    // At this point passed still holds 25; a throw would leave it there and fail the comparison
    // with 28.
    out = run(runVertexEditingTests, folder / "sample.cb", passed);
    EXPECT_EQ(passed, 28) << out;
    // The three lines are searched as one string, so they must follow one another in this order
    // with nothing printed between them.
    EXPECT_NE(out.find("PASS VertexEditing Vorel saved tabs contour 541 is atomic\n"
                       "PASS VertexEditing Vorel vertex edit retains all IDs and CAM operations\n"
                       "PASS VertexEditing Vorel bulges and all saved tabs retained\n"),
              std::string::npos)
        << out;
}

TEST(SketchSelfTests, SampleProjectsWithoutWhatTheChecksNeedEndTheSuites) {
    const auto folder = test::freshFolder("sketch-self-tests-errors");
    test::writeAll(folder / "plain.cb", sampleProject(false, true));
    test::writeAll(folder / "nopline.cb", sampleProject(true, false));
    std::int64_t passed = 0;
    // The comparison is with the whole text: a suite that ran to its end would return its printed
    // lines instead and fail here.
    EXPECT_EQ(run(runEditingTests, folder / "plain.cb", passed), "Brak mostków w fixture");
    EXPECT_EQ(run(runVertexEditingTests, folder / "nopline.cb", passed), "No editable Vorel contour");
}

}  // namespace
}  // namespace qv
