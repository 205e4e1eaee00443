// The DXF self-test suite with a full fixture folder: the sample project's export checks and the dial
// pair beside it.
#include "interchange/selftest/InterchangeSelfTests.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

TEST(DXFSelfTest, SixteenChecksWithTheSampleProjectAndTheDialPair) {
    const test::TempFolder folder;
    // The kit's sketch stands in for the sample project: fillets, trimmed arcs, a mirrored copy.
    RoundTrip::buildKit(folder / "kit", sampleTools());
    std::filesystem::copy_file(folder / "kit" / "01-szkic.cb", folder / sampleProjectFileName);
    for (const char* name : {"Dial-QVX-19mm-kopia.dxf", "Dial-QVX-19mm-kopia.cb"})
        std::filesystem::copy_file(std::filesystem::path(QUORVANE_FIXTURES) / name, folder / name);
    ::testing::internal::CaptureStdout();
    const std::int64_t passed = runDXFTests(folder.path());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(passed, 16) << out;
    EXPECT_NE(out.find("PASS DXF Vorel exported as DXF R12: all 5 visible objects\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS DXF Vorel DXF round trip: same geometry (densified 0,05 mm, deviation "), std::string::npos);
}

TEST(DXFSelfTest, ASampleWithAHoledRegionRoundTripsEveryLoop) {
    const test::TempFolder folder;
    // A plate region with a square hole and a round one (two bulges), and a separate circle.
    test::writeAll(folder / sampleProjectFileName,
                   "<CADFile><layers><layer name=\"Płyta\"><objects>"
                   "<entity id=\"1\"><mat m=\"Identity\"/>"
                   "<OuterCurve Closed=\"true\"><pts><p>0,0,0</p><p>80,0,0</p><p>80,50,0</p><p>0,50,0</p></pts></OuterCurve>"
                   "<HoleCurves><Polyline Closed=\"true\"><pts><p>10,10,0</p><p>30,10,0</p><p>30,30,0</p><p>10,30,0</p>"
                   "</pts></Polyline><Polyline Closed=\"true\"><pts><p b=\"1\">50,25,0</p><p b=\"1\">60,25,0</p></pts>"
                   "</Polyline></HoleCurves></entity>"
                   "<circle id=\"2\" c=\"100,25,0\" d=\"8\"><mat m=\"Identity\"/></circle>"
                   "</objects></layer></layers></CADFile>");
    ::testing::internal::CaptureStdout();
    const std::int64_t passed = runDXFTests(folder.path());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(passed, 14) << out;
    EXPECT_NE(out.find("PASS DXF Vorel exported as DXF R12: all 2 visible objects\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PASS DXF Vorel DXF round trip: same geometry (densified 0,05 mm, deviation "), std::string::npos)
        << out;
}

// Without a fixture folder, or with an empty one, the sample checks run on the keyboard project the program
// ships: its cut-outs, screw holes and outline.
TEST(DXFSelfTest, FourteenChecksOnTheShippedSampleWithoutAFolderOrWithAnEmptyOne) {
    const test::TempFolder folder;
    for (const std::optional<std::filesystem::path>& dir : {std::optional<std::filesystem::path>(), std::optional(folder.path())}) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(runDXFTests(dir), 14);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("PASS DXF Vorel exported as DXF R12: all 29 visible objects\n"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace qv
