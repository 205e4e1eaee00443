// The generator self-tests: the run over a sample project, the fixture errors and the arc-fitting switch.
#include "cam/CreateOperation.h"
#include "cam/selftest/CAMSelfTests.h"

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/NCBody.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

enum class SampleFault { none, missingClearance };

// A drawing that meets the sample-project expectations: 12 unambiguous operations (one using tool 3 at
// 2.5 mm, one the tabbed final cutout), one pocket of two partly overlapping squares, three operations
// without sources, one disabled operation, and the drawing declared in inches.
std::string sampleProject(SampleFault fault) {
    // Starts from a blank project, so the operation count and numbering below come only from what
    // this function adds.
    Project project = Project::blank();
    const CAMSettings base;
    auto square = [&](double x, double y) { return project.addRect(V(x, y), 20, 20); };

    // Every operation copies these defaults and changes at most a few fields, so all of them share
    // one tool number. The 2.5 mm profile below therefore gives that number a second diameter,
    // which is what the suite's T3 conflict check needs.
    CAMSettings cutout = base;
    cutout.depth = -19.5;
    cutout.tabHeight = 3;
    const Operation finishing = createOperation(project, "profile", {square(0, 0)}, cutout, false, sampleTools());
    // Replaces the generated name, because the expected PASS lines quote this exact text.
    put(finishing.node(), "Name", "Cutout Finishing1-standard");
    CAMSettings small = base;
    small.diameter = 2.5;
    createOperation(project, "profile", {square(40, 0)}, small, true, sampleTools());
    // Even i makes a profile and odd i a pocket, and i = 0, 3, 6 and 9 pass true for the flag. The
    // squares are 20 wide at a pitch of 40, so no two touch. With the two profiles above this
    // gives the 12 unambiguous operations.
    for (int i = 0; i < 10; ++i)
        createOperation(project, i % 2 ? "pocket" : "profile", {square(40.0 * i, 40)}, base, i % 3 == 0, sampleTools());
    // The squares span 0 to 20 and 10 to 30 in X, 80 to 100 and 90 to 110 in Y, so they share a 10
    // by 10 corner. As the thirteenth operation it gets the name "Kieszeń 13".
    createOperation(project, "pocket", {square(0, 80), square(10, 90)}, base, false, sampleTools());

    const Operation disabled = createOperation(project, "profile", {square(0, 120)}, base, false, sampleTools());
    setAttr(disabled.node(), "Enabled", "false");
    // Creation refuses an empty selection, so each operation is made with a valid square and its
    // source list is removed afterwards.
    for (int i = 0; i < 3; ++i) {
        const Operation empty = createOperation(project, "profile", {square(40.0 * i, 160)}, base, false, sampleTools());
        project.detach(child(empty.node(), "primitive"));
    }
    // Index 3 is the pocket made at i = 1, an enabled operation with sources, so the suite does
    // reach it.
    if (fault == SampleFault::missingClearance)
        project.detach(child(project.operations()[3].node(), "ClearancePlane"));
    setAttr(project.root(), "units", "Inches");
    project.setChanged(true);
    // The edits above went straight to the XML tree, so the project is marked changed and reloaded
    // before its bytes are taken.
    project.reload();
    return project.data();
}

TEST(AdvancedCAMSelfTest, SampleProjectAddsItsOperationAndPlanChecks) {
    test::TempFolder folder;
    const std::string bytes = sampleProject(SampleFault::none);
    test::writeAll(folder / "sample.cb", bytes);
    ::testing::internal::CaptureStdout();
    // The count is compared exactly: a check added to or removed from the suite, or an operation
    // added to the sample, has to be reflected in this number.
    const auto passed = runAdvancedCAMTests(folder / "sample.cb");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(passed, 56) << out;
    // One search over several joined lines also proves that they are printed in this order with
    // nothing between them.
    EXPECT_NE(out.find("PASS AdvancedCAM tab ramps reach emitted NC\n"
                       "PASS AdvancedCAM Vorel Cutout Finishing1-standard\n"
                       "PASS AdvancedCAM Vorel target depth Cutout Finishing1-standard\n"
                       "PASS AdvancedCAM Vorel rapids on clearance or straight down Cutout Finishing1-standard\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PASS AdvancedCAM ambiguous Vorel pocket refuses default and requires explicit region choice\n"
                       "PASS AdvancedCAM Vorel Kieszeń 13\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PASS AdvancedCAM Vorel 12 unambiguous, 1 with explicit union choice, 3 empty\n"
                       "PASS AdvancedCAM real Vorel T3 diameter conflict is detected\n"
                       "PASS AdvancedCAM real Vorel manual plan uses 13 pauses and no automatic M6\n"
                       "PASS AdvancedCAM CAM never modifies original XML or cache states\n"
                       "PASS AdvancedCAM Vorel tab ramps in final cut\n"
                       "PASS AdvancedCAM malformed coordinates refuse parsing\n"),
              std::string::npos)
        << out;
    // The disabled profile was created fourteenth, after 12 + 1 others, so this is the name it
    // would be reported under.
    EXPECT_EQ(out.find("Profil 14"), std::string::npos) << "a disabled operation was run";
    EXPECT_EQ(test::readAll(folder / "sample.cb"), bytes);
}

TEST(AdvancedCAMSelfTest, FixtureFaultsEndTheSuite) {
    const std::string notAProject = "<html/>";
    // The loader's own text is captured here, so the second case follows any change of its
    // wording.
    std::string loaderMessage;
    try {
        Project unused(notAProject);
    } catch (const CAMError& e) {
        loaderMessage = e.message();
    }
    // An empty message would let the second case pass even if the suite threw nothing.
    ASSERT_FALSE(loaderMessage.empty());

    // The blank project has no operations and so misses the 12, 1 and 3 totals; the other two fail
    // while loading and while reading an operation's parameters.
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {Project::blank().data(), "AdvancedCAM test failed: Vorel 12 unambiguous, 1 with explicit union choice, 3 empty"},
        {notAProject, loaderMessage},
        {sampleProject(SampleFault::missingClearance), "Missing fixture parameters"},
    };
    for (const auto& c : cases) {
        test::TempFolder folder;
        test::writeAll(folder / "sample.cb", c.bytes);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(test::thrownMessage([&] { runAdvancedCAMTests(folder / "sample.cb"); }), c.message);
        const std::string out = ::testing::internal::GetCapturedStdout();
        // The tab ramp check runs before the fixture matters and still passes, while the last
        // check of the suite must never be reached.
        EXPECT_NE(out.find("PASS AdvancedCAM tab ramps reach emitted NC\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("malformed coordinates"), std::string::npos) << out;
    }
}


}  // namespace
}  // namespace qv
