// Pocket overlap rules: which contour sets conflict, how each policy resolves them, the contour limit,
// and an independent check of the resolved areas against GEOS (python3-shapely).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/CAMCancellation.h"
#include "cam/RegionRules.h"
#include "cam/RingTools.h"
#include "geometry/GeometryTestSupport.h"
#include "geometry/ShapelyOracle.h"

namespace qv::test {
namespace {

using Geometry::Rings;
using Pairs = std::vector<std::pair<int, int>>;

const std::string overlapMessage =
    "Nakładające się kontury kieszeni wymagają jawnego wyboru reguły obszaru. Nie zgadujemy wyniku CamBam.";

std::vector<V> rect(double x0, double y0, double x1, double y1) {
    return {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
}

// Net area of a result, mm².
double areaOf(const std::vector<GeometryRing>& region) {
    double sum = 0;
    for (const GeometryRing& ring : region) sum += ring.area();
    return std::fabs(sum);
}

// Even-odd containment over all rings of a result (an island tree, so parity is membership).
bool covers(const std::vector<GeometryRing>& region, V p) {
    bool inside = false;
    for (const GeometryRing& ring : region) inside ^= AdvancedCAM::contains(ring.points, p);
    return inside;
}

struct Case {
    const char* name;
    Rings contours;
    Pairs conflicts;
    double evenOddArea;
    double unionArea;
    std::vector<V> islands;  // outside the region under every policy
    std::vector<V> pocket;   // inside the region under unionNested (and every policy without conflicts)
};

const std::vector<V> outline = square(0, 0, 100);
const std::vector<V> wideRect = rect(90, 40, 130, 60);  // reaches 10 mm into the outline, away from islands

const std::vector<Case> cases = {
    {"one contour", {square(0, 0, 10)}, {}, 100, 100, {V(15, 5)}, {V(5, 5)}},
    // The island runs clockwise: orientation does not matter.
    {"nested", {outline, square(20, 20, 40, true)}, {}, 8400, 8400, {V(30, 30)}, {V(5, 5)}},
    {"three deep", {outline, square(20, 20, 40), square(30, 30, 10)}, {}, 8500, 8500, {V(25, 25)},
     {V(5, 5), V(35, 35)}},
    {"partly overlapping", {square(0, 0, 10), square(5, 5, 10)}, {{0, 1}}, 150, 175, {V(20, 20)},
     {V(2, 2), V(7, 7), V(12, 12)}},
    {"identical", {square(0, 0, 10), square(0, 0, 10)}, {{0, 1}}, 0, 100, {V(15, 5)}, {V(5, 5)}},
    {"touching along an edge", {square(0, 0, 10), square(10, 0, 10)}, {}, 200, 200, {V(25, 5)},
     {V(5, 5), V(15, 5)}},
    {"island and an overlapping rectangle", {outline, square(20, 20, 20), wideRect}, {{0, 2}}, 10000, 10200,
     {V(30, 30)}, {V(5, 5), V(95, 50), V(120, 50)}},
    {"three deep and an overlapping rectangle", {outline, square(20, 20, 40), square(30, 30, 10), wideRect},
     {{0, 3}}, 8900, 9100, {V(25, 25)}, {V(5, 5), V(35, 35), V(120, 50)}},
};

TEST(RegionRules, ConflictsAndResolutionUnderEveryPolicy) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Geometry::regionAnalysis(c.contours).conflicts, c.conflicts);
        const auto evenOdd = Geometry::resolveRegion(c.contours, CAMOverlapPolicy::evenOdd);
        const auto merged = Geometry::resolveRegion(c.contours, CAMOverlapPolicy::unionNested);
        EXPECT_NEAR(areaOf(evenOdd), c.evenOddArea, 1e-6);
        EXPECT_NEAR(areaOf(merged), c.unionArea, 1e-6);
        for (const V& p : c.islands) {
            EXPECT_FALSE(covers(evenOdd, p)) << p.x << "," << p.y;
            EXPECT_FALSE(covers(merged, p)) << p.x << "," << p.y;
        }
        for (const V& p : c.pocket) EXPECT_TRUE(covers(merged, p)) << p.x << "," << p.y;

        if (c.conflicts.empty()) {
            // Nothing to choose: every policy gives the same even-odd region.
            const auto rejected = Geometry::resolveRegion(c.contours, CAMOverlapPolicy::reject);
            EXPECT_NEAR(areaOf(rejected), c.evenOddArea, 1e-6);
            EXPECT_EQ(rejected.size(), evenOdd.size());
            EXPECT_EQ(merged.size(), evenOdd.size());
            for (const V& p : c.pocket) EXPECT_TRUE(covers(rejected, p)) << p.x << "," << p.y;
            continue;
        }
        try {
            Geometry::resolveRegion(c.contours, CAMOverlapPolicy::reject);
            ADD_FAILURE() << "reject resolved a conflict";
        } catch (const CAMOverlapError& e) {
            EXPECT_EQ(e.pairs, c.conflicts);
            EXPECT_EQ(std::string(e.what()), overlapMessage);
        }
    }
}

TEST(RegionRules, NestingKeepsTheKernelIslandTree) {
    // Outline, island, contour in the island: depths 0, 1, 2 whichever way it is resolved.
    const Rings threeDeep{outline, square(20, 20, 40), square(30, 30, 10), wideRect};
    const auto merged = Geometry::resolveRegion(threeDeep, CAMOverlapPolicy::unionNested);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].depth, 0);
    EXPECT_EQ(merged[1].depth, 1);
    EXPECT_EQ(merged[1].parent, 0);
    EXPECT_EQ(merged[2].depth, 2);
    EXPECT_EQ(merged[2].parent, 1);
    EXPECT_NEAR(std::fabs(merged[1].area()), 1600, 1e-6);

    // Partial overlap under even-odd leaves the shared square uncut.
    const auto evenOdd =
        Geometry::resolveRegion({square(0, 0, 10), square(5, 5, 10)}, CAMOverlapPolicy::evenOdd);
    EXPECT_FALSE(covers(evenOdd, V(7, 7)));
    EXPECT_TRUE(covers(evenOdd, V(2, 2)));
}

// A contour inside several contours that overlap or coincide is cut out of each of them, so a
// duplicated outline or an island in the shared part of two outlines is never milled away.
TEST(RegionRules, UnionKeepsAnIslandCoveredBySeveralContours) {
    const struct {
        const char* name;
        Rings contours;
        V island;
        double area;
    } shared[] = {
        {"duplicated outline", {outline, outline, square(20, 20, 20)}, V(30, 30), 9600},
        {"island in the overlap", {rect(0, 0, 60, 40), rect(30, 0, 90, 40), square(40, 10, 10)}, V(45, 15), 3500},
        {"island in the overlap with a pocket inside",
         {rect(0, 0, 60, 40), rect(30, 0, 90, 40), square(40, 10, 10), square(42, 12, 2)}, V(41, 11), 3504},
    };
    for (const auto& c : shared) {
        SCOPED_TRACE(c.name);
        const auto merged = Geometry::resolveRegion(c.contours, CAMOverlapPolicy::unionNested);
        EXPECT_FALSE(covers(merged, c.island));
        EXPECT_NEAR(areaOf(merged), c.area, 1e-6);
    }
}

TEST(RegionRules, AnalysisMeasuresEveryContourAndPair) {
    const Rings contours{square(0, 0, 10), square(5, 5, 10), square(40, 0, 5, true)};
    const Geometry::RegionAnalysis a = Geometry::regionAnalysis(contours);
    EXPECT_EQ(a.rings, contours);
    ASSERT_EQ(a.canonical.size(), 3u);
    ASSERT_EQ(a.areas.size(), 3u);
    EXPECT_NEAR(a.areas[0], 100, 1e-9);
    EXPECT_NEAR(a.areas[2], 25, 1e-9);
    ASSERT_EQ(a.intersection.size(), 3u);
    EXPECT_NEAR(a.intersection[0][1], 25, 1e-9);
    EXPECT_EQ(a.intersection[1][0], a.intersection[0][1]);
    EXPECT_EQ(a.intersection[1][1], a.areas[1]);
    EXPECT_EQ(a.intersection[0][2], 0);
    EXPECT_EQ(a.conflicts, (Pairs{{0, 1}}));

    // A self-crossing contour is measured as the kernel cleans it: a bow tie is two triangles.
    const Geometry::RegionAnalysis bowTie = Geometry::regionAnalysis({{V(0, 0), V(10, 10), V(10, 0), V(0, 10)}});
    EXPECT_EQ(bowTie.canonical[0].size(), 2u);
    EXPECT_NEAR(bowTie.areas[0], 50, 1e-9);

    const Geometry::RegionAnalysis none = Geometry::regionAnalysis({});
    EXPECT_TRUE(none.areas.empty() && none.intersection.empty() && none.conflicts.empty());
    EXPECT_TRUE(Geometry::resolveRegion({}, CAMOverlapPolicy::reject).empty());
}

TEST(RegionRules, ContourLimitAndFailures) {
    // 300 squares in a row, each overlapping the next: every neighbour pair conflicts, in order.
    Rings row;
    for (int i = 0; i < 300; ++i) row.push_back(square(i * 5.0, 0, 8));
    const Geometry::RegionAnalysis a = Geometry::regionAnalysis(row);
    ASSERT_EQ(a.conflicts.size(), 299u);
    EXPECT_EQ(a.conflicts.front(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(a.conflicts.back(), (std::pair<int, int>{298, 299}));
    EXPECT_NEAR(areaOf(Geometry::resolveRegion(row, CAMOverlapPolicy::unionNested)), 299 * 5.0 * 8 + 64, 1e-6);

    // The 301st contour is refused before any contour is looked at (these ones are not even valid).
    const std::string limit =
        "W jednej kieszeni obsługujemy maksymalnie 300 konturów. Podziel kontury na kilka operacji kieszeni.";
    const Rings tooMany(301, std::vector<V>{});
    EXPECT_EQ(thrownMessage([&] { Geometry::regionAnalysis(tooMany); }), limit);
    for (CAMOverlapPolicy policy : {CAMOverlapPolicy::reject, CAMOverlapPolicy::evenOdd, CAMOverlapPolicy::unionNested})
        EXPECT_EQ(thrownMessage([&] { Geometry::resolveRegion(tooMany, policy); }), limit);

    // The kernel's own failure reaches the caller unchanged; so does a cancelled computation.
    const Rings open{square(0, 0, 10), {V(0, 0), V(1, 1)}};
    EXPECT_EQ(thrownMessage([&] { Geometry::resolveRegion(open, CAMOverlapPolicy::evenOdd); }),
              "Nieprawidłowy lub otwarty kontur geometrii.");
    CAMCancellation token;
    token.cancel();
    EXPECT_EQ(thrownMessage([&] {
                  Geometry::resolveRegion({square(0, 0, 10)}, CAMOverlapPolicy::reject, &token);
              }),
              "Obliczenia zostały anulowane.");
}

// GEOS computes the same two candidate regions independently: the even-odd one as the symmetric
// difference of all contours, the union one as (outline ∪ disc) minus the island.
TEST(RegionRulesOracle, ResolvedAreasAgreeWithShapely) {
    const Rings contours{rect(0, 0, 60, 40), circle(20, 20, 8, 360), circle(60, 20, 15, 720)};
    ASSERT_EQ(Geometry::regionAnalysis(contours).conflicts, (Pairs{{0, 2}}));
    const auto evenOdd = Geometry::resolveRegion(contours, CAMOverlapPolicy::evenOdd);
    const auto merged = Geometry::resolveRegion(contours, CAMOverlapPolicy::unionNested);
    auto asPython = [](const std::vector<GeometryRing>& region) {
        Rings rings;
        std::string depths = "[";
        for (const GeometryRing& r : region) {
            rings.push_back(r.points);
            depths += std::to_string(r.depth) + ",";
        }
        return "region(" + pythonRings(rings) + ", " + depths + "])";
    };
    const std::string script =
        "from shapely.geometry import Polygon\n"
        "from functools import reduce\n"
        "def region(rings, depths):\n"
        "    r = Polygon()\n"
        "    for ring, d in zip(rings, depths):\n"
        "        p = Polygon(ring)\n"
        "        r = r.difference(p) if d % 2 else r.union(p)\n"
        "    return r\n"
        "src = [Polygon(r) for r in " + pythonRings(contours) + "]\n" +
        "xor = reduce(lambda a, b: a.symmetric_difference(b), src)\n"
        "union = src[0].union(src[2]).difference(src[1])\n"
        "ourXor = " + asPython(evenOdd) + "\n" +
        "ourUnion = " + asPython(merged) + "\n" +
        "print(xor.area, ourXor.symmetric_difference(xor).area,\n"
        "      union.area, ourUnion.symmetric_difference(union).area)\n";
    const std::optional<std::string> out = shapely(script);
    if (!out) GTEST_SKIP() << "GEOS oracle missing: /usr/bin/python3 cannot import shapely (python3-shapely)";
    double xorArea = 0, xorDiff = 1, unionArea = 0, unionDiff = 1;
    ASSERT_EQ(std::sscanf(out->c_str(), "%lf %lf %lf %lf", &xorArea, &xorDiff, &unionArea, &unionDiff), 4) << *out;
    // Both sides use the same vertices; only the kernel's 0.00001 mm grid separates them.
    EXPECT_NEAR(areaOf(evenOdd), xorArea, 1e-3);
    EXPECT_NEAR(areaOf(merged), unionArea, 1e-3);
    EXPECT_LT(xorDiff, 1e-3);
    EXPECT_LT(unionDiff, 1e-3);
    EXPECT_GT(unionArea - xorArea, 100);  // the shared part really differs between the two rules
}

}  // namespace
}  // namespace qv::test
