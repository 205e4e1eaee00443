// Part generators: sizes, counts and refusals of the box, gear, plate, grid and honeycomb, and adding
// generated shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Generators.h"

namespace qv {
namespace {

using test::thrownMessage;

// The expected counts are odd with a floor of 3. With fingers and gaps in turn, an odd count makes
// both ends of an edge alike.
TEST(Generators, SegmentCountsAreOddAndNearTheFingerWidth) {
    const struct {
        double length, finger;
        int count;
    } cases[] = {{120, 12, 11}, {60, 12, 5}, {80, 12, 7}, {10, 12, 3}, {24, 12, 3}, {0, 12, 3}};
    // Length over finger width guides the count: 120 / 12 = 10 is even and becomes 11, 60 / 12 = 5
    // stays, 80 / 12 ≈ 6.67 gives 7. Lengths 24, 10 and 0 land on the floor of 3.
    for (const auto& c : cases) EXPECT_EQ(Generators::segments(c.length, c.finger), c.count) << c.length;
}

// Each row spoils one value of a box that is otherwise in range, and all rows expect the same
// message. NaN needs its own row because every ordered comparison with it is false, so a range
// check written as "refuse if below or above" would let it through.
TEST(Generators, BoxRefusesSizesOutOfRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::string message(Generators::boxSizeMessage);
    const struct {
        double width, thickness, finger, clearance;
    } cases[] = {{10, 6, 12, 0}, {120, 6, 12, 6}, {120, 6, 3, 0}, {120, 0, 12, 0}, {inf, 6, 12, 0}, {NAN, 6, 12, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage([&] { Generators::fingerBox(c.width, 80, 60, c.thickness, c.finger, c.clearance, false); }),
                  message)
            << c.width << " " << c.finger << " " << c.clearance;
}

// The panels lie side by side along x, so one running position is enough to check the whole
// layout.
TEST(Generators, BoxPanelsAreCounterClockwiseAndLaidOutWithTheGap) {
    const auto panels = Generators::fingerBox(120, 80, 60, 6, 12, 0.1, true, 10);
    ASSERT_EQ(panels.size(), 6u);
    // Expected left edge of the current panel. It grows by the panel's nominal width plus the gap,
    // and the 10 added below must match the last argument of fingerBox.
    double start = 0;
    for (const auto& panel : panels) {
        // The signed area is positive only for a counter-clockwise outline, so this checks
        // direction as well as a non-empty shape.
        EXPECT_GT(Generators::polygonArea(panel.outline), 0) << panel.name;
        double minX = std::numeric_limits<double>::infinity();
        for (const V& p : panel.outline) minX = std::min(minX, p.x);
        EXPECT_NEAR(minX, start, 0.2) << panel.name;  // corners may be notched by the clearance
        start += panel.size.w + 10;
    }
    // The bottom keeps material at its corners.
    EXPECT_TRUE(Generators::contains(panels[0].outline, V(3, 3)));
    // An outline without points contains nothing, and asking about it must not fail.
    EXPECT_FALSE(Generators::contains({}, V(0, 0)));
}

// A zero radius gives the 4 plain corners. A rounded corner takes two points, the start and end of
// its arc, hence 8.
TEST(Generators, RoundedRectClampsItsRadius) {
    const auto corners = Generators::roundedRect(0, 0, 10, 4, 0);
    EXPECT_EQ(corners.size(), 4u);
    const auto rounded = Generators::roundedRect(0, 0, 10, 4, 50);
    ASSERT_EQ(rounded.size(), 8u);
    // The radius 50 is cut to half the shorter side less a hair: 4 / 2 - 1e-6. The straight piece
    // between two arcs on the 4 mm side therefore keeps a length of 2e-6 instead of vanishing.
    EXPECT_NEAR(rounded[0].x, 2 - 1e-6, 1e-12);
    // A bulge is the tangent of a quarter of the arc's angle; for a 90° corner that is tan(22.5°)
    // = √2 - 1.
    EXPECT_NEAR(rounded[1].bulge, std::sqrt(2.0) - 1, 1e-15);
}

TEST(Generators, GearPointCountsAndRefusals) {
    // 672 is 24 teeth of 28 points, while the 42-tooth gear below has 26 points a tooth. The
    // number of points per tooth thus depends on the number of teeth.
    EXPECT_EQ(Generators::spurGear(2, 24).size(), 672u);
    EXPECT_EQ(Generators::spurGear(2, 42).size(), 42u * 26);
    // Both ends of the ranges are accepted: 6 and 400 teeth here, 10° and 30° on the next line.
    // The refusals below step just past them with 5, 401, 9.9 and 30.1.
    for (int teeth : {6, 400}) EXPECT_NO_THROW(Generators::spurGear(1, teeth));
    for (double angle : {10.0, 30.0}) EXPECT_NO_THROW(Generators::spurGear(1, 24, angle));
    const std::string message(Generators::gearMessage);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(2, 5); }), message);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(2, 401); }), message);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(0, 24); }), message);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(2, 24, 9.9); }), message);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(2, 24, 30.1); }), message);
    EXPECT_EQ(thrownMessage([] { Generators::spurGear(NAN, 24); }), message);
}

TEST(Generators, PlateRefusals) {
    const std::string sockets(Generators::plateMessage);
    // 21 × 20 makes 420 sockets, which is over the limit although neither number is large by
    // itself.
    EXPECT_EQ(thrownMessage([] { Generators::keyboardPlate(21, 20); }), sockets);
    // A cut-out as wide as the 19.05 mm pitch would leave no material between neighbouring
    // sockets.
    EXPECT_EQ(thrownMessage([] { Generators::keyboardPlate(6, 4, 19.05, 19.05); }), sockets);
    // A product that would overflow is refused, not wrapped round to a small count.
    EXPECT_EQ(thrownMessage([] { Generators::keyboardPlate(1LL << 32, 1LL << 32); }), sockets);
    // The sockets are valid here, so the refusal must come from the screws: an 11 mm hole centred
    // 3 mm from the edges reaches 5.5 mm.
    EXPECT_EQ(thrownMessage([] { Generators::keyboardPlate(6, 4, 19.05, 14, 6, 3, 11); }),
              std::string(Generators::plateScrewMessage));
}

// A screw hole sits margin / 2 from two edges and must keep 1 mm of material to the plate's outline.
TEST(Generators, PlateScrewHolesKeepAWebToTheEdge) {
    struct Case {
        const char* what;
        double margin, radius, screw;
        bool accepted;
    };
    // The web to a straight edge is margin / 2 - screw / 2: 3 - 2 = 1 mm passes, 3 - 2.01 = 0.99
    // mm does not. At a rounded corner the arc counts. With radius 10 the hole centre (3, 3) is
    // 9.90 mm from the arc's centre (10, 10), so only 0.10 mm from the arc. With radius 4 it is
    // 1.41 mm from (4, 4), which leaves 4 - 1.41 - 1 = 1.59 mm.
    const std::vector<Case> cases = {
        {"the defaults", 6, 3, 2.2, true},
        {"a hole reaching over the edge", 6, 3, 10, false},
        {"a web of exactly 1 mm", 6, 3, 4, true},
        {"a web just under 1 mm", 6, 3, 4.02, false},
        {"a hole in the corner the rounding cuts away", 6, 10, 2.2, false},
        {"a hole inside a rounded corner", 6, 4, 2, true},
        {"no holes", 0, 3, 0, true},
    };
    for (const Case& c : cases) {
        const std::string message =
            thrownMessage([&] { Generators::keyboardPlate(6, 4, 19.05, 14, c.margin, c.radius, c.screw); });
        // An accepted plate throws nothing, and thrownMessage then gives an empty string.
        EXPECT_EQ(message, c.accepted ? "" : std::string(Generators::plateScrewMessage)) << c.what;
    }
    const auto plate = Generators::keyboardPlate(6, 4, 19.05, 14, 6, 3, 4);
    // The order is fixed: the outline, 24 cut-outs, then 4 screw holes, so index 25 is the first
    // screw hole.
    ASSERT_EQ(plate.size(), 1u + 24 + 4);
    EXPECT_EQ(plate[25].circle->c, V(3, 3));
}

TEST(Generators, HoleGridLayout) {
    const auto grid = Generators::holeGrid(150, 100, 5, 10, 8, false, false);
    // Across, 150 - 2 × 8 - 5 = 129 mm leaves room for 13 hole centres 10 mm apart; down, 79 mm
    // leaves room for 8, and 13 × 8 = 104. The 13 centres span 120 mm, so centring puts the first
    // at (150 - 120) / 2 = 15.
    ASSERT_EQ(grid.size(), 104u);
    EXPECT_EQ(grid[0].circle->c, V(15, 15));
    const auto staggered = Generators::holeGrid(150, 100, 5, 10, 8, true, true);
    // One frame plus 10 rows of 13 holes. Rows are only 8.66 mm apart when staggered, so two more
    // fit than in the straight grid.
    ASSERT_EQ(staggered.size(), 1u + 130);
    EXPECT_TRUE(staggered[0].points.size() == 4 && !staggered[0].circle);
    EXPECT_NEAR(staggered[14].circle->c.x, 17.5, 1e-9);  // first hole of the second row
    // A row step of pitch × √3 / 2 with a half-pitch shift keeps neighbours in adjacent rows a
    // full 10 mm apart.
    EXPECT_NEAR(staggered[14].circle->c.y - staggered[1].circle->c.y, 10 * std::sqrt(3.0) / 2, 1e-9);
}

TEST(Generators, HoleGridRefusals) {
    const std::string fit(Generators::gridMessage), count(Generators::gridCountMessage);
    // A hole as large as the pitch would touch its neighbour.
    EXPECT_EQ(thrownMessage([] { Generators::holeGrid(150, 100, 10, 10, 8, false, false); }), fit);
    // The margins leave 20 - 16 = 4 mm, less than one 5 mm hole.
    EXPECT_EQ(thrownMessage([] { Generators::holeGrid(20, 100, 5, 10, 8, false, false); }), fit);
    // Far beyond the limit: refused by counting, before any hole is made.
    EXPECT_EQ(thrownMessage([] { Generators::holeGrid(1e9, 1e9, 1, 2, 0, false, false); }), count);
    // A strip only 3 mm high is still refused: its length alone gives far too many holes.
    EXPECT_EQ(thrownMessage([] { Generators::holeGrid(1e9, 3, 1, 2, 0, true, false); }), count);
    // An infinite sheet is reported as too many holes, not as a bad fit.
    EXPECT_EQ(thrownMessage([] { Generators::holeGrid(INFINITY, 100, 1, 2, 0, false, false); }), count);
}

TEST(Generators, HoneycombRefusals) {
    EXPECT_EQ(thrownMessage([] { Generators::honeycomb(30, 30, 25, 2, 2, true); }),
              std::string(Generators::honeycombFitMessage));
    EXPECT_EQ(thrownMessage([] { Generators::honeycomb(1e9, 1e9, 1, 1, 0, false); }),
              std::string(Generators::honeycombCountMessage));
    // The sheet is as huge as in the case above, yet the zero cell size is named: the values are
    // checked before the cells are counted.
    EXPECT_EQ(thrownMessage([] { Generators::honeycomb(1e9, 1e9, 0, 1, 0, false); }),
              std::string(Generators::honeycombMessage));
}

TEST(Generators, HoneycombIsCentredOnTheSheet) {
    const auto cells = Generators::honeycomb(150, 100, 12, 3, 6, false);
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const auto& cell : cells)
        for (const V& p : cell.points) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    // Equal free space on both sides means that the lowest and highest x add up to the sheet's
    // width. Without any cells the sum is infinity minus infinity, a NaN, and the check fails.
    EXPECT_NEAR(minX + maxX, 150, 1e-9);
    EXPECT_NEAR(minY + maxY, 100, 1e-9);
}

TEST(Generators, HoneycombSearchOnSeveralThreadsPicksTheSameCells) {
    const auto alone = Generators::honeycomb(400, 250, 7, 2, 5, false, RunControl::limitedTo(1));
    const auto shared = Generators::honeycomb(400, 250, 7, 2, 5, false, RunControl::limitedTo(4));
    // The sizes must agree before the loop indexes both lists. The points are then compared
    // without a tolerance, so the thread count must not affect the result at all.
    ASSERT_EQ(alone.size(), shared.size());
    for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i].points, shared[i].points);
}

TEST(Generators, AddGeneratedKeepsOrderAndLayerAndRestoresTheTarget) {
    Project project = Project::blank();
    // A target layer set beforehand shows whether addGenerated, which places the shapes on a layer
    // of its own, puts the earlier choice back.
    project.targetLayer = TargetLayer{"Inna", "1,2,3"};
    const std::vector<GeneratedShape> shapes = {{Generators::spurGear(2, 24), std::nullopt},
                                                {{}, GeneratedShape::Circle{V(0, 0), 6}}};
    const auto ids = addGenerated(project, shapes, "Koło");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(project.shape(ids[0])->kind(), "pline");
    EXPECT_TRUE(project.shape(ids[0])->closed());
    EXPECT_EQ(project.shape(ids[1])->kind(), "circle");
    for (const auto& id : ids) EXPECT_EQ(attr(project.shape(id)->layer(), "name"), std::optional<std::string>("Koło"));
    EXPECT_EQ(attr(project.shape(ids[0])->layer(), "color"), std::optional<std::string>("60,180,230"));
    ASSERT_TRUE(project.targetLayer);
    EXPECT_EQ(project.targetLayer->name, "Inna");
}

TEST(Generators, AddGeneratedChecksEveryShapeFirst) {
    Project project = Project::blank();
    const std::string before = project.data();
    const GeneratedShape square{{V(0, 0), V(1, 0), V(1, 1), V(0, 1)}, std::nullopt};
    // A generated outline is closed, so two points are too few. A zero diameter is refused, and
    // 1e8 lies beyond the coordinate limit of 1e7.
    const struct {
        GeneratedShape bad;
        std::string message;
    } cases[] = {
        {{{V(0, 0), V(1, 0)}, std::nullopt}, "Polilinia wymaga poprawnych punktów: min. 3 zamknięta, min. 2 otwarta."},
        {{{}, GeneratedShape::Circle{V(0, 0), 0}}, "Średnica musi być dodatnia."},
        {{{}, GeneratedShape::Circle{V(1e8, 0), 1}}, "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm."},
    };
    for (const auto& c : cases) {
        // The good square comes first on purpose: adding shapes one by one would leave it in the
        // document when the second is refused.
        EXPECT_EQ(thrownMessage([&] { addGenerated(project, {square, c.bad}, "Warstwa"); }), c.message);
        EXPECT_EQ(project.data(), before);
        // The layer used while adding must not remain as the target after a refusal.
        EXPECT_FALSE(project.targetLayer);
    }
}

}  // namespace
}  // namespace qv
