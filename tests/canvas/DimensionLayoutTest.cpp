// Dimension figures in view points: where arrows and labels go, arc sampling, upright labels, default and
// cursor offsets, and the degenerate figures that get no layout.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas/DimensionLayout.h"

namespace qv {
namespace {

// Scale 1 with the world origin at the view origin: view points are millimetres.
ViewportCamera unitCamera(double scale = 1) {
    ViewportCamera camera;
    camera.scale = scale;
    camera.origin = ViewPoint{0, 0};
    return camera;
}

// The text is ignored, so a test picks the label width itself and can hit a layout threshold to
// the point. The sizes are captured by copy, since the returned function outlives this call.
LabelMeasure fixedLabel(double width, double height = 14) {
    return [=](const std::string&) { return TextSize{width, height}; };
}

// The meaning of offset depends on the kind: a signed distance from the measured points for the
// straight kinds, the leader's direction in degrees for a radius or diameter, and the arc's radius
// around the vertex for an angle. Without a value the dimension has no stored placement.
CADDimension dimension(DimensionKind kind, V a, V b, V vertex, std::optional<double> offset, std::string key = "k") {
    CADDimension dim;
    dim.key = std::move(key);
    dim.kind = kind;
    dim.a = a;
    dim.b = b;
    dim.vertex = vertex;
    // The number itself does not matter for placement here, because the label's size comes from
    // the measure.
    dim.value = 1;
    dim.offset = offset;
    return dim;
}

TEST(DimensionLayout, ArrowsAndLabelGoOutsideWhenTheLineIsShort) {
    struct Case {
        const char* what;
        CADDimension dim;
        double scale;
        double labelWidth;
        bool arrowsInside;  // arrows pointing outwards from between the ends
        bool textInside;    // label centred between the ends
    };
    // The cases sit on both sides of two limits. Two arrows fit between the ends from 24 points,
    // and a 20-point label fits from 48, so at 47 the arrows stay inside while the label moves
    // out.
    const Case cases[] = {
        {"23-point line", dimension(DimensionKind::aligned, V(0, 0), V(23, 0), V(), 10), 1, 20, false, false},
        {"24-point line", dimension(DimensionKind::aligned, V(0, 0), V(24, 0), V(), 10), 1, 20, true, false},
        {"room for arrows and label", dimension(DimensionKind::horizontal, V(0, 0), V(48, 0), V(), 10), 1, 20, true, true},
        {"one point short of the label", dimension(DimensionKind::vertical, V(0, 0), V(0, 47), V(), 10), 1, 20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = dimensionLayout(c.dim, "1", std::nullopt, unitCamera(c.scale), fixedLabel(c.labelWidth));
        ASSERT_TRUE(layout);
        ASSERT_EQ(layout->arrows.size(), 2u);
        const ViewPoint o = layout->arrows[0].tip, u = layout->arrows[1].tip;
        // A unit vector from the first tip to the second, so the checks below work for horizontal
        // and vertical lines alike.
        const ViewPoint t{(u.x - o.x) / std::hypot(u.x - o.x, u.y - o.y), (u.y - o.y) / std::hypot(u.x - o.x, u.y - o.y)};
        // Projected on that vector, -1 means the first arrow points away from the second end, as
        // it does when drawn from between the ends; +1 means it points in from outside.
        const double firstAlong = layout->arrows[0].dir.x * t.x + layout->arrows[0].dir.y * t.y;
        EXPECT_NEAR(firstAlong, c.arrowsInside ? -1 : 1, 1e-12);
        const double along = (layout->textAt.x - o.x) * t.x + (layout->textAt.y - o.y) * t.y;
        const double length = std::hypot(u.x - o.x, u.y - o.y);
        // The label counts as inside when its centre falls strictly between the tips, measured
        // along the line.
        EXPECT_EQ(along > 0 && along < length, c.textInside) << along;
        // A label pushed beyond the ends must still belong to the clickable area.
        EXPECT_TRUE(layout->hit.contains(layout->textAt));
    }
}

TEST(DimensionLayout, RadiusThatCannotHoldItsLabelPointsInFromOutside) {
    // Offset 0 turns the leader along +x, so the checks can read x alone. At scale 1 the radius is
    // 10 points long, far less than the 40-point label.
    const CADDimension r10 = dimension(DimensionKind::radius, V(0, 0), V(10, 0), V(0, 0), 0);
    const auto small = dimensionLayout(r10, "1", std::nullopt, unitCamera(1), fixedLabel(40));
    ASSERT_TRUE(small);
    ASSERT_EQ(small->arrows.size(), 1u);
    EXPECT_NEAR(small->arrows[0].tip.x, 10, 1e-9);
    EXPECT_NEAR(small->arrows[0].dir.x, -1, 1e-12);  // back at the rim
    // The centre lands at 54, so the label spans 34 to 74 and stays clear of the rim at 10.
    EXPECT_NEAR(small->textAt.x, 10 + 20 + 10 + 14, 1e-9);
    ASSERT_TRUE(small->centreMark);
    // Zoomed in far enough the arrow points out from the centre and the label sits on the leader.
    const auto large = dimensionLayout(r10, "1", std::nullopt, unitCamera(7), fixedLabel(40));
    ASSERT_TRUE(large);
    EXPECT_NEAR(large->arrows[0].dir.x, 1, 1e-12);
    // At scale 7 the radius is 70 points long and the label sits at its middle.
    EXPECT_NEAR(large->textAt.x, 35, 1e-9);
}

TEST(DimensionLayout, AngleArcPointsFollowTheSweep) {
    // Builds an angle with one arm along +x and the other turned by the given degrees, and returns
    // the point count of the first line, which is the arc; extension lines come after it.
    auto arcPoints = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        const CADDimension dim =
            dimension(DimensionKind::angle, V(50, 0), V(50 * std::cos(a), 50 * std::sin(a)), V(0, 0), 20);
        const auto layout = dimensionLayout(dim, "1", std::nullopt, unitCamera(), fixedLabel(30));
        EXPECT_TRUE(layout);
        EXPECT_EQ(layout->textAngle, 0);
        return layout ? layout->lines.front().size() : 0u;
    };
    // The count does not shrink in step with the sweep: at the spacing of the 90° arc, 10° would
    // get about 5 points, yet it keeps 9.
    EXPECT_EQ(arcPoints(10), 9u);
    EXPECT_EQ(arcPoints(90), 38u);
    // An arc inside both arms draws no extension lines.
    const CADDimension inside = dimension(DimensionKind::angle, V(50, 0), V(0, 50), V(0, 0), 20);
    // The arc's radius of 20 is less than the 50 of both arms, so the arc is the single line. With
    // arms of 10 it lies past their ends, and each arm gets an extension: 1 + 2 = 3.
    EXPECT_EQ(dimensionLayout(inside, "1", std::nullopt, unitCamera(), fixedLabel(30))->lines.size(), 1u);
    const CADDimension outside = dimension(DimensionKind::angle, V(10, 0), V(0, 10), V(0, 0), 20);
    EXPECT_EQ(dimensionLayout(outside, "1", std::nullopt, unitCamera(), fixedLabel(30))->lines.size(), 3u);
}

TEST(DimensionLayout, LabelsNeverReadUpsideDown) {
    const double pi = std::numbers::pi;
    // The text angle is the leader's angle folded by half turns into the range above -90° up to
    // and including 90°. So 135° becomes -45°, -135° becomes 45°, and straight down reads the same
    // way as straight up.
    const struct {
        double leaderDegrees;
        double textAngle;
    } cases[] = {{0, 0}, {180, 0}, {90, pi / 2}, {-90, pi / 2}, {135, -pi / 4}, {-135, pi / 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leaderDegrees);
        const CADDimension dim = dimension(DimensionKind::radius, V(), V(100, 0), V(0, 0), c.leaderDegrees);
        const auto layout = dimensionLayout(dim, "1", std::nullopt, unitCamera(), fixedLabel(20));
        ASSERT_TRUE(layout);
        EXPECT_NEAR(layout->textAngle, c.textAngle, 1e-9);
    }
}

TEST(DimensionLayout, DegenerateFiguresHaveNoLayout) {
    // Each figure has zero size in the direction it measures. The horizontal one has ends 30 apart
    // but equal x, and the diameter's rim point lies on its centre, so neither gives a direction
    // to draw along.
    const CADDimension cases[] = {
        dimension(DimensionKind::aligned, V(5, 5), V(5, 5), V(), 10),
        dimension(DimensionKind::horizontal, V(5, 0), V(5, 30), V(), 10),  // both ends on one vertical line
        dimension(DimensionKind::vertical, V(0, 5), V(30, 5), V(), 10),
        dimension(DimensionKind::diameter, V(), V(0, 0), V(0, 0), 45),
    };
    for (const CADDimension& dim : cases)
        EXPECT_FALSE(dimensionLayout(dim, "1", std::nullopt, unitCamera(), fixedLabel(20))) << int(dim.kind);
    // The zero normal makes the default side +s.
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(cases[0], V(0, 0), 1), 32);
}

TEST(DimensionLayout, DefaultOffsetLandsAwayFromTheCentroid) {
    // This line runs upwards at x 10, and a positive offset lies to its left. With the centroid at
    // x 0 the result is -32, which puts the dimension at x 42; with the centroid at x 20 it is
    // +32, at x -22.
    const CADDimension up = dimension(DimensionKind::aligned, V(10, 0), V(10, 20), V(), std::nullopt);
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(up, V(0, 10), 1), -32);
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(up, V(20, 10), 1), 32);
    // The distance is 32 view points, so at scale 2 it is 16 mm. With no centroid the positive
    // side is taken.
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(up, std::nullopt, 2), 16);
    const CADDimension across = dimension(DimensionKind::horizontal, V(0, 0), V(10, 4), V(), std::nullopt);
    // A horizontal dimension is offset from the mean y of its ends, here 2. To stand 32 beyond the
    // higher end at y 4 it needs 34, and -34 puts it 32 below the lower end at y 0.
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(across, V(5, -10), 1), 34);
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(across, V(5, 10), 1), -34);
    const CADDimension arc = dimension(DimensionKind::radius, V(), V(0, 5), V(0, 0), std::nullopt, "arc:2");
    // The arc's leader points at its own point (0, 5), hence 90°, while a full circle's diameter
    // with the same point falls back to 45°.
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(arc, std::nullopt, 1), 90);
    EXPECT_DOUBLE_EQ(dimensionDefaultOffset(dimension(DimensionKind::diameter, V(), V(0, 5), V(), {}), {}, 1), 45);

    // The cursor's offset puts the line through it.
    EXPECT_DOUBLE_EQ(*dimensionOffset(up, V(4, 7)), 6);
    // The mean y is 2, so a cursor at y 12 gives 10; its x plays no part.
    EXPECT_DOUBLE_EQ(*dimensionOffset(across, V(3, 12)), 10);
    EXPECT_FALSE(dimensionOffset(up, V(NAN, 1)));
    // A cursor on the vertex would give the arc no radius, so there is no offset, just as for a
    // coordinate that is not a number.
    EXPECT_FALSE(dimensionOffset(dimension(DimensionKind::angle, V(1, 0), V(0, 1), V(0, 0), {}), V(0, 0)));
}

}  // namespace
}  // namespace qv
