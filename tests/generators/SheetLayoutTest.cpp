// Tests of the sheet grid rule, quarter turns, the nesting outline and raster nesting by shape.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "document/Project.h"
#include "generators/SheetLayout.h"
#include "geometry/ShapelyOracle.h"
#include "platform/CAMError.h"

namespace qv::test {
namespace {

TEST(SheetLayout, GridRuleTable) {
    struct Case {
        double pw, ph, W, H, margin, gap;
        bool rotate;
        SheetLayout expected;
    };
    // The first row, traced: (300 - 10 + 6) / (90 + 6) = 3.08 gives 3 columns and (200 - 10 + 6) /
    // (40 + 6) = 4.26 gives 4 rows. Where the margins exceed the sheet the counts stop at 0 and do
    // not turn negative.
    const Case cases[] = {
        {90, 40, 300, 200, 5, 6, false, {3, 4, false}},
        {60, 100, 130, 330, 5, 6, false, {1, 3, false}},
        {60, 100, 130, 330, 5, 6, true, {1, 4, true}},   // turned only because 4 > 3
        {50, 50, 200, 200, 0, 0, true, {4, 4, false}},    // a tie keeps the straight grid
        {100, 10, 99, 50, 0, 0, false, {0, 5, false}},    // too wide: no column
        {0, 10, 100, 100, 0, 0, false, {0, 10, false}},   // no width: no column
        {10, 10, 5, 5, 10, 0, false, {0, 0, false}},      // margins larger than the sheet
        {30, 30, 100, 100, 5, 0, false, {3, 3, false}},   // exactly 90 usable: 3, not 2
    };
    for (const Case& c : cases) {
        const SheetLayout got = sheetLayout(c.pw, c.ph, c.W, c.H, c.margin, c.gap, c.rotate);
        EXPECT_EQ(got, c.expected) << c.pw << " x " << c.ph << " on " << c.W << " x " << c.H;
    }
}

// 1e7 / 1e-300 is far beyond a 64-bit integer, and converting such a value is undefined in C++.
// The counts must therefore be bounded, and low enough that their product does not overflow
// either.
TEST(SheetLayout, HugeCountsStayExactWithoutOverflow) {
    const SheetLayout got = sheetLayout(1e-300, 1e-300, 1e7, 1e7, 0, 0, true);
    EXPECT_GT(got.cols, 0);
    EXPECT_GT(got.capacity(), 0);
    EXPECT_EQ(got.capacity(), got.cols * got.rows);
}

TEST(SheetLayout, QuarterTurns) {
    const V p(3, 2, 7, 0.5);
    const V expected[] = {V(3, 2), V(-2, 3), V(-3, -2), V(2, -3)};
    // In C++ the remainder of a negative number is negative: -1 % 4 is -1, and adding 4 before the
    // second remainder gives index 3. One turn backwards thus equals three turns forwards.
    for (int q = -4; q <= 7; ++q) EXPECT_EQ(rotated(p, q), expected[((q % 4) + 4) % 4]) << q;
}

TEST(SheetLayout, OutlineUnitesClosedObjectsAndDropsHoles) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 20, 10);
    const std::string b = project.addRect(V(10, 0), 20, 10);   // overlaps a: one outer ring
    const std::string hole = project.addCircle(V(5, 5), 2);    // inside a: not an outer ring
    const std::string open = project.addPolyline({V(100, 100), V(120, 100)}, false);
    const auto rings = outline(project, {a, b, hole, open});
    ASSERT_TRUE(rings);
    // The two rectangles merge into one ring from x = 0 to 30. The circle inside it and the open
    // line add no ring.
    ASSERT_EQ(rings->size(), 1u);
    double minX = 1e9, maxX = -1e9;
    for (const V& p : rings->front()) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    EXPECT_NEAR(minX, 0, 1e-6);
    EXPECT_NEAR(maxX, 30, 1e-6);
    // With no closed object there is no outline, which is reported as an empty optional; an
    // unknown id gives the same.
    EXPECT_FALSE(outline(project, {open}));
    EXPECT_FALSE(outline(project, {"999"}));
}

TEST(SheetLayout, SquaresWithoutGapTileTheSheetExactly) {
    const std::vector<std::vector<V>> square = {{V(0, 0), V(10, 0), V(10, 10), V(0, 10)}};
    const auto placements = shapeLayout(square, 100, 100, 0, 0, false, 0);
    // Ten by ten squares fill the sheet with nothing to spare. If the raster made a piece even
    // slightly larger, a row would hold only 9.
    ASSERT_EQ(placements.size(), 100u);
    EXPECT_EQ(placements[0].quarter, 0);
    EXPECT_NEAR(placements[0].t.x, 0, 1e-9);
    EXPECT_NEAR(placements[0].t.y, 0, 1e-9);
    EXPECT_NEAR(placements[1].t.x, 10, 1e-9);  // bottom row first, left to right
    // The last argument limits the number of placements, and 0 means as many as fit.
    EXPECT_EQ(shapeLayout(square, 100, 100, 0, 0, false, 7).size(), 7u);
    // A margin of 50 on both sides uses up the whole 100 mm.
    EXPECT_TRUE(shapeLayout(square, 100, 100, 50, 0, false, 0).empty());  // no usable area
    EXPECT_TRUE(shapeLayout({}, 100, 100, 0, 0, false, 0).empty());
    EXPECT_TRUE(shapeLayout(square, 5, 100, 0, 0, true, 0).empty());      // wider than the sheet
}

// The copies of the outline placed by each placement.
std::vector<std::vector<V>> placedCopies(const std::vector<V>& ring, const std::vector<ShapePlacement>& placements) {
    std::vector<std::vector<V>> copies;
    for (const ShapePlacement& placement : placements) {
        auto& copy = copies.emplace_back();
        // The turn about the origin comes first and the shift second. In the other order the shift
        // would be turned as well and the copy would land elsewhere.
        for (const V& p : ring) copy.push_back(rotated(p, placement.quarter) + V(placement.t.x, placement.t.y));
    }
    return copies;
}

TEST(SheetLayout, NestedCopiesKeepTheGapAndStayInsideTheMargin) {
    // An L-shaped part: copies turned by quarters interlock, so nesting beats the bounding-box grid.
    const std::vector<V> part = {V(0, 0), V(40, 0), V(40, 8), V(8, 8), V(8, 40), V(0, 40)};
    const double gap = 3, margin = 5, W = 200, H = 150;
    const auto placements = shapeLayout({part}, W, H, margin, gap, true, 0);
    // The bounding-box grid for comparison: 193 / 43 gives 4 columns and 143 / 43 gives 3 rows, so
    // nesting must place more than 12 pieces.
    const SheetLayout grid = sheetLayout(40, 40, W, H, margin, gap, true);
    ASSERT_GT(static_cast<std::int64_t>(placements.size()), grid.capacity());
    const auto copies = placedCopies(part, placements);
    for (const auto& copy : copies)
        for (const V& p : copy) {
            // Each corner is checked. The edges are straight, so a copy with all its corners
            // inside the margin lies inside it entirely.
            EXPECT_GE(p.x, margin - 1e-6);
            EXPECT_GE(p.y, margin - 1e-6);
            EXPECT_LE(p.x, W - margin + 1e-6);
            EXPECT_LE(p.y, H - margin + 1e-6);
        }
    // Prints the smallest distance between two copies; an overlap gives 0 and fails the last
    // check.
    const std::string script =
        "from shapely.geometry import Polygon\n"
        "rings = " + pythonRings(copies) + "\n"
        "ps = [Polygon(r) for r in rings]\n"
        "print(min(ps[i].distance(ps[j]) for i in range(len(ps)) for j in range(i + 1, len(ps))))\n";
    const auto out = shapely(script);
    if (!out) GTEST_SKIP() << "GEOS oracle missing: /usr/bin/python3 cannot import shapely (python3-shapely)";
    double closest = -1;
    ASSERT_EQ(std::sscanf(out->c_str(), "%lf", &closest), 1) << *out;
    // The small allowance covers rounding in the raster search.
    EXPECT_GE(closest, gap - 0.01);
}

}  // namespace
}  // namespace qv::test
