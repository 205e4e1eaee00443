// Grid spacing and lines over the visible plane, and the drafting text box with its lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas/CanvasLayout.h"
#include "document/DisplayUnit.h"

namespace qv {
namespace {

// The spacings here are powers of ten, and a line gap between 7 and 70 points leaves just one of
// them to choose. At scale 7 a spacing of 10 gives 70 points and is still kept; at 7.0001 it would
// give a little more, so the spacing drops to 1, which is 7.0001 points.
TEST(CanvasGrid, SpacingKeepsLinesSevenToSeventyPointsApart) {
    const struct {
        double scale;
        bool snap;
        double step;
        double spacing;
    } cases[] = {
        {2, false, 1, 10},   {0.5, false, 1, 100}, {7, false, 1, 10}, {7.0001, false, 1, 1},
        {2, true, 5, 5},     // the snap step, 10 points apart
        {2, true, 1, 10},    // a step of 2 points falls back to the automatic spacing
        {2, true, std::nan(""), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_DOUBLE_EQ(CanvasLayout::gridSpacing(c.scale, c.snap, c.step), c.spacing);
    }
}

TEST(CanvasGrid, LinesCoverTheVisiblePlaneTwentyPointsApartByDefault) {
    const ViewportCamera camera;  // scale 2, origin (60, 60)
    const auto extent = CanvasLayout::visibleExtent(camera, {800, 600});
    ASSERT_TRUE(extent);
    // Screen x is 60 + 2 · x, so the left edge of the view, 0, lies at -30 and the right edge,
    // 800, at 370. The bottom edge gives (600 - 60) / 2 = 270.
    EXPECT_DOUBLE_EQ(extent->minX, -30);
    EXPECT_DOUBLE_EQ(extent->maxY, 270);
    const double s = CanvasLayout::gridSpacing(camera.scale, false, 1);
    const auto lines = CanvasLayout::gridLines(*extent, s);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(lines[0].first.x, -30);
    EXPECT_DOUBLE_EQ(camera.screen(lines[1].first).x - camera.screen(lines[0].first).x, 20);
    // 41 vertical lines from -30 to 370, then 31 horizontal ones from -30 to 270.
    EXPECT_EQ(lines.size(), 41u + 31u);
    // At this spacing the 400 mm width would need 800 lines and the 300 mm height 600.
    EXPECT_TRUE(CanvasLayout::gridLines(*extent, 0.5).empty()) << "500 spacings or more";
    EXPECT_EQ(CanvasLayout::xAxis(*extent).second, V(370, 0));
    // In double precision 1e300 + 1 equals 1e300, so this extent has no width and a limit on the
    // count of spacings alone would let it through.
    EXPECT_TRUE(CanvasLayout::gridLines({1e300, 0, 1e300 + 1, 1}, 10).empty()) << "no line numbers beyond any drawing";
}

TEST(CanvasGrid, FrontViewHasNoGridAndNoAxes) {
    ViewportCamera camera;
    // At this pitch the drawing plane is seen edge on, so the view's corners mark out no finite
    // part of it.
    camera.pitch = -std::numbers::pi / 2;
    EXPECT_FALSE(CanvasLayout::visibleExtent(camera, {800, 600}));
}

// The unit override is set on the type, not on an object, so it outlasts a test. SetUp fixes
// millimetres to make the expected texts independent of any setting, and TearDown removes it for
// the tests that follow.
struct OverlayFixture : ::testing::Test {
    void SetUp() override { DisplayUnit::setTestOverride(DisplayUnit::mm); }
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }
    const SnapResult snap{V(10, 5.25), SnapKind::grid, "Siatka", std::nullopt};
};

TEST_F(OverlayFixture, SelectToolShowsOnlyTheSnappedCoordinates) {
    const DraftEngine draft;
    EXPECT_TRUE(CanvasLayout::overlayLines(draft, CanvasLayout::snapLine(std::nullopt, "mm")).empty());
    const std::string line = CanvasLayout::snapLine(snap, CanvasLayout::unitWord(true, true));
    EXPECT_EQ(line, "X 10  Y 5.25 mm  Siatka");
    const auto lines = CanvasLayout::overlayLines(draft, line);
    ASSERT_EQ(lines.size(), 1u);
    const auto box = CanvasLayout::overlayBox(lines.size(), {800, 600});
    // One line gives 31 points and the three lines of the next test give 69, which fits 12 points
    // of padding plus 19 for each line.
    EXPECT_EQ(box.height, 31);
    EXPECT_EQ(box.y, 600 - 31 - 10);
    EXPECT_EQ(box.width, 710);
    EXPECT_EQ(box.lineOrigins.front(), (ViewPoint{18, 567}));
}

TEST_F(OverlayFixture, RectangleAfterTheFirstClickShowsHintCoordinatesAndSizes) {
    DraftEngine draft(DraftMode::rectangle);
    draft.click(V(0, 0));
    // The cursor stands in for the second corner, so the sizes appear before a second click: 10 -
    // 0 and 5.25 - 0.
    draft.updateCursor(V(10, 5.25));
    const auto lines = CanvasLayout::overlayLines(draft, CanvasLayout::snapLine(snap, "mm"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], DraftMode(DraftMode::rectangle).instruction());
    EXPECT_EQ(lines[2], "Szerokość: 10  •  Wysokość: 5.25");
    EXPECT_EQ(CanvasLayout::overlayBox(lines.size(), {800, 600}).height, 69);
    EXPECT_EQ(CanvasLayout::overlayBox(lines.size(), {150, 600}).width, 100) << "never narrower than 100 points";
}

TEST_F(OverlayFixture, DrawingNotInMillimetresNamesItsUnitsOnly) {
    EXPECT_EQ(CanvasLayout::unitWord(true, false), "jedn.");
    EXPECT_EQ(CanvasLayout::unitWord(false, false), "mm");
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    // With both arguments true the word follows the display unit, which the line above switched
    // from the fixture's millimetres to inches.
    EXPECT_EQ(CanvasLayout::unitWord(true, true), "in");
}

}  // namespace
}  // namespace qv
