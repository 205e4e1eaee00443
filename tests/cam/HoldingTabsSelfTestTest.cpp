// The holding-tabs self-test with a sample project: its saved-tab checks and its fixture errors.
#include "cam/selftest/HoldingTabsSelfTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "TestSupport.h"
#include "document/NumberText.h"

namespace qv {
namespace {

// The profile and both tab sets refer to circles 540 and 541 by id, so these numbers must change
// together with the 540 and 541 lines expected below. With withTabs false the Tabs element is left
// out entirely, not written empty, which is what the second half of the test needs.
std::string sampleProject(bool withTabs) {
    return "<CADFile units=\"Millimeters\"><layers><layer name=\"L\"><objects>"
           "<circle id=\"540\" c=\"0,0,0\" d=\"30\"/><circle id=\"541\" c=\"50,0,0\" d=\"12\"/></objects></layer>"
           "</layers><parts><part Name=\"P\"><machineops><pocket><Name>A</Name></pocket><profile><Name>B</Name>"
           "<primitive><prim>540</prim><prim>541</prim></primitive>" +
           (withTabs ? "<Tabs>" + test::circleTabs("540") + test::circleTabs("541") + "</Tabs>" : std::string()) +
           "</profile></machineops></part></parts></CADFile>";
}

TEST(HoldingTabsSelfTest, SampleProjectAddsItsSavedTabChecks) {
    const auto folder = test::freshFolder("holding-tabs-self-test");
    test::writeAll(folder / "sample.cb", sampleProject(true));
    ::testing::internal::CaptureStdout();
    const auto passed = runHoldingTabsTests(folder / "sample.cb");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(passed, 18);
    // The search wants these seven lines as one unbroken block, so a check that is renamed,
    // reordered or inserted between them fails here. Other checks are covered only through the
    // count of 18.
    EXPECT_NE(out.find("PASS HoldingTabs triangle lead flag is not square entry\n"
                       "PASS HoldingTabs unresolved composite refuses generation\n"
                       "PASS HoldingTabs Vorel 540 all saved normals validate exact arc length\n"
                       "PASS HoldingTabs Vorel 540 fractions preserved\n"
                       "PASS HoldingTabs Vorel 541 all saved normals validate exact arc length\n"
                       "PASS HoldingTabs Vorel 541 fractions preserved\n"
                       "PASS HoldingTabs mismatched saved normal refuses remap\n"),
              std::string::npos)
        << out;

    test::writeAll(folder / "plain.cb", sampleProject(false));
    ::testing::internal::CaptureStdout();
    // thrownMessage catches the error, so the capture can still be ended on the next line. Its
    // text is dropped, but the call must stay: GoogleTest allows one stdout capture at a time.
    EXPECT_EQ(test::thrownMessage([&] { runHoldingTabsTests(folder / "plain.cb"); }), "Missing fixture tabs");
    ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace qv
