// The C geometry interface: input checks, grid snapping, canonical input, island trees, offsets,
// Booleans, pocket passes, limits, cancellation and record ownership.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "geometry/GeometryTestSupport.h"
#include "geometry/KernelPrep.h"

namespace qv::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

std::string failureOf(const Record& r) {
    EXPECT_NE(r, nullptr);
    if (!r) return "<null>";
    if (!r->failed) return "<success>";
    EXPECT_EQ(r->points, nullptr);
    EXPECT_EQ(r->offsets, nullptr);
    EXPECT_EQ(r->parents, nullptr);
    EXPECT_EQ(r->path_count, 0);
    EXPECT_EQ(r->point_count, 0);
    return r->message ? r->message : "<no message>";
}

void expectSucceeded(const Record& r) {
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->failed, 0) << r->message;
    ASSERT_EQ(r->message, nullptr);
    ASSERT_NE(r->offsets, nullptr);
    EXPECT_EQ(r->offsets[0], 0);
    EXPECT_EQ(r->offsets[r->path_count], r->point_count);
}

struct FailureCase {
    const char* name;
    std::function<Record()> call;
    const char* message;
};

class InterfaceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(InterfaceFailure, ReportsItsMessage) { EXPECT_EQ(failureOf(GetParam().call()), GetParam().message); }

const PathSet unitSquare{squarePoints(0, 0, 10)};
const RCPoint triangle[] = {{0, 0}, {1, 0}, {0, 1}};
const int32_t oneRing[] = {0, 3};

Record offsetRaw(const RCPoint* points, int32_t count, const int32_t* offsets, int32_t paths) {
    return Record(rc_geometry_offset(points, count, offsets, paths, 1, 0.002));
}

PathSet withPoint(RCPoint p) { return PathSet{{{0, 0}, {1, 0}, p}}; }

const char* const limitText = "Przekroczony limit geometrii.";
const char* const fewText = "Kontur wymaga co najmniej trzech punktow.";
const char* const coordText = "Nieprawidlowe lub zbyt duze wspolrzedne.";
const char* const collapseText = "Kontur zapada sie na siatce 0.00001 mm.";
const char* const distanceText = "Nieprawidlowe odsuniecie (maksymalnie 100000 mm).";
const char* const stepText = "Krok kieszeni musi byc dodatni i nie wiekszy od promienia frezu.";
const char* const toleranceText = "Tolerancja luku musi wynosic 0.00001..1 mm.";

INSTANTIATE_TEST_SUITE_P(
    Reading, InterfaceFailure,
    ::testing::Values(
        FailureCase{"TooManyPoints", [] { return offsetRaw(triangle, 2000001, oneRing, 1); }, limitText},
        FailureCase{"NegativePointCount", [] { return offsetRaw(triangle, -1, oneRing, 1); }, limitText},
        FailureCase{"TooManyPaths", [] { return offsetRaw(triangle, 3, oneRing, 100001); }, limitText},
        FailureCase{"NegativePathCount", [] { return offsetRaw(triangle, 3, oneRing, -1); }, limitText},
        FailureCase{"PointsWithoutPaths", [] { return offsetRaw(triangle, 3, oneRing, 0); }, "Punkty bez konturow."},
        FailureCase{"NullPoints", [] { return offsetRaw(nullptr, 3, oneRing, 1); }, "Brak tablic geometrii."},
        FailureCase{"NullOffsets", [] { return offsetRaw(triangle, 3, nullptr, 1); }, "Brak tablic geometrii."},
        FailureCase{"FirstOffsetNotZero",
                    [] {
                        static const int32_t o[] = {1, 3};
                        return offsetRaw(triangle, 3, o, 1);
                    },
                    "Nieprawidlowe granice tablicy konturow."},
        FailureCase{"LastOffsetNotCount", [] { return offsetRaw(triangle, 2, oneRing, 1); },
                    "Nieprawidlowe granice tablicy konturow."},
        FailureCase{"OffsetsDecrease",
                    [] {
                        static const int32_t o[] = {0, 3, 2, 6};
                        static const RCPoint p[] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0}};
                        return offsetRaw(p, 6, o, 3);
                    },
                    fewText},
        FailureCase{"TwoPointPathBeforeItsCoordinates",
                    [] {
                        static const RCPoint p[] = {{nan, nan}, {nan, nan}};
                        static const int32_t o[] = {0, 2};
                        return offsetRaw(p, 2, o, 1);
                    },
                    fewText},
        FailureCase{"NaNCoordinate", [] { return offsetOf(withPoint({nan, 1}), 1); }, coordText},
        FailureCase{"InfiniteCoordinate", [] { return offsetOf(withPoint({0, -inf}), 1); }, coordText},
        FailureCase{"BeyondTenMillion", [] { return offsetOf(withPoint({0, 10000000.1}), 1); }, coordText},
        FailureCase{"TriangleOnTwoGridPoints", [] { return offsetOf(withPoint({1.000001, 0.000004}), 1); },
                    collapseText},
        FailureCase{"RingOfOneGridPoint",
                    [] { return offsetOf(PathSet{{{0, 0}, {0.000001, 0}, {0, 0.000002}}}, 1); }, collapseText},
        FailureCase{"SecondSetOfBoolean",
                    [] { return booleanOf(1, unitSquare, PathSet{{{0, 0}, {1, 0}}}); }, fewText}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Arguments, InterfaceFailure,
    ::testing::Values(
        FailureCase{"BooleanCodeZeroBeforeInput",
                    [] { return Record(rc_geometry_boolean(0, nullptr, -1, nullptr, -1, nullptr, 5, nullptr, 0)); },
                    "Nieznana operacja geometryczna."},
        FailureCase{"BooleanCodeFive", [] { return booleanOf(5, unitSquare, unitSquare); },
                    "Nieznana operacja geometryczna."},
        FailureCase{"ToleranceZero", [] { return offsetOf(unitSquare, 1, 0); }, toleranceText},
        FailureCase{"ToleranceAboveOne", [] { return offsetOf(unitSquare, 1, 1.0001); }, toleranceText},
        FailureCase{"ToleranceNaN", [] { return pocketOf(unitSquare, 1, 1, 100, nan); }, toleranceText},
        FailureCase{"DeltaInfinite", [] { return offsetOf(unitSquare, inf); }, distanceText},
        FailureCase{"DeltaBeyondLimit", [] { return offsetOf(unitSquare, -100000.001); }, distanceText},
        FailureCase{"RadiusNaN", [] { return pocketOf(unitSquare, nan, 1); }, distanceText},
        FailureCase{"RadiusBeyondLimit", [] { return pocketOf(unitSquare, 100001, 1); }, distanceText},
        FailureCase{"RadiusNegative", [] { return pocketOf(unitSquare, -1, 0.5); }, stepText},
        FailureCase{"StepZero", [] { return pocketOf(unitSquare, 1, 0); }, stepText},
        FailureCase{"StepAboveRadius", [] { return pocketOf(unitSquare, 1, 1.0001); }, stepText},
        FailureCase{"StepAboveRadiusBySome", [] { return pocketOf(unitSquare, 1, 1.5); }, stepText},
        FailureCase{"StepNaN", [] { return pocketOf(unitSquare, 1, nan); }, stepText},
        FailureCase{"PassLimitZero", [] { return pocketOf(unitSquare, 1, 1, 0); },
                    "Nieprawidlowy limit przejsc kieszeni."},
        FailureCase{"PassLimitAboveMaximum", [] { return pocketOf(unitSquare, 1, 1, 10001); },
                    "Nieprawidlowy limit przejsc kieszeni."},
        FailureCase{"PassesBeyondLimit", [] { return pocketOf(unitSquare, 1, 1, 3); },
                    "Przekroczony limit przejsc kieszeni; wynik nie zostal uciety."},
        FailureCase{"PassDistanceBeyondLimit",
                    [] { return pocketOf(PathSet{squarePoints(-5000000, -5000000, 10000000)}, 99999.5, 1); },
                    distanceText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RCGeometry, AcceptsTheEdgesOfItsRanges) {
    expectSucceeded(offsetOf(withPoint({0, 10000000}), 1));
    expectSucceeded(offsetOf(unitSquare, 100000, 1));
    expectSucceeded(offsetOf(unitSquare, 1, 0.00001));
    expectSucceeded(pocketOf(unitSquare, 1.5, 1.5, 3));  // passes at 1.5, 3, 4.5; the one at 6 is empty
}

TEST(RCGeometry, EmptyInputGivesEmptyResult) {
    // Sets without area: nothing, a ring given twice (parity), a ring of collinear points.
    const PathSet twice{squarePoints(0, 0, 10), squarePoints(0, 0, 10)};
    const PathSet flat{{{0, 0}, {1, 0}, {2, 0}}};
    for (const Record& r : {offsetOf(PathSet{}, 1), pocketOf(PathSet{}, 1, 1), booleanOf(3, PathSet{}, unitSquare),
                            booleanOf(1, PathSet{}, PathSet{}), booleanOf(1, twice, PathSet{}),
                            booleanOf(2, flat, twice), offsetOf(flat, -1), pocketOf(twice, 1, 1),
                            booleanOf(2, twice, twice), offsetOf(twice, 1)}) {
        expectSucceeded(r);
        EXPECT_EQ(r->path_count, 0);
        EXPECT_EQ(r->point_count, 0);
        EXPECT_EQ(r->points, nullptr);
        EXPECT_EQ(r->parents, nullptr);
        EXPECT_EQ(r->depths, nullptr);
        EXPECT_EQ(r->levels, nullptr);
    }
    Record r(rc_geometry_offset(nullptr, 0, nullptr, 0, 5, 0.002));
    expectSucceeded(r);
    rc_geometry_free(nullptr);
}

TEST(RCGeometry, SnapsHalvesAwayFromZeroOntoTheGrid) {
    // A near-zero offset returns the canonical input: only the snapping shows.
    const Record r = offsetOf(PathSet{{{0.000025, -0.000025}, {10, -0.000025}, {10, 10.000005}, {-1.000005, 10}}},
                              0.000004);
    expectSucceeded(r);
    ASSERT_EQ(r->path_count, 1);
    std::vector<std::pair<double, double>> got;
    for (int32_t i = 0; i < r->point_count; ++i) {
        got.emplace_back(r->points[i].x, r->points[i].y);
        EXPECT_EQ(r->points[i].x * 100000, std::round(r->points[i].x * 100000));
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<double, double>> want{
        {-1.00001, 10}, {0.00003, -0.00003}, {10, -0.00003}, {10, 10.00001}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].first, want[i].first);
        EXPECT_DOUBLE_EQ(got[i].second, want[i].second);
    }
}

TEST(RCGeometry, ClosingDuplicateAndRepeatedPointsAreDropped) {
    std::vector<RCPoint> repeated = squarePoints(0, 0, 10);
    repeated.insert(repeated.begin() + 1, repeated[0]);
    repeated.push_back(repeated[0]);
    const Record plain = offsetOf(unitSquare, 1.5), closed = offsetOf(PathSet{repeated}, 1.5);
    expectSucceeded(plain);
    expectSucceeded(closed);
    ASSERT_EQ(plain->point_count, closed->point_count);
    for (int32_t i = 0; i < plain->point_count; ++i) {
        EXPECT_EQ(plain->points[i].x, closed->points[i].x);
        EXPECT_EQ(plain->points[i].y, closed->points[i].y);
    }
}

TEST(RCGeometry, IslandTreeIsWrittenDepthFirst) {
    // Two separate squares, each with a hole; the second hole holds an island; orientations mixed.
    const PathSet set{squarePoints(0, 0, 30), squarePoints(5, 5, 20, true), squarePoints(10, 10, 10),
                      squarePoints(100, 0, 10, true), squarePoints(102, 2, 6)};
    for (const Record& r : {offsetOf(set, 0.000004), booleanOf(1, set, PathSet{})}) {
        expectSucceeded(r);
        ASSERT_EQ(r->path_count, 5);
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(r->levels[i], -1);
            EXPECT_LT(r->parents[i], i);
            EXPECT_EQ(r->depths[i], r->parents[i] < 0 ? 0 : r->depths[r->parents[i]] + 1);
        }
        // Whatever order the library lists the two outer boundaries in, each is followed by its subtree.
        const int32_t big = std::fabs(ringArea(*r, 0)) > 500 ? 0 : 2;
        const int32_t small = big == 0 ? 3 : 0;
        EXPECT_DOUBLE_EQ(std::fabs(ringArea(*r, big)), 900);
        EXPECT_EQ(r->depths[big + 1], 1);
        EXPECT_EQ(r->parents[big + 1], big);
        EXPECT_DOUBLE_EQ(std::fabs(ringArea(*r, big + 1)), 400);
        EXPECT_EQ(r->depths[big + 2], 2);
        EXPECT_EQ(r->parents[big + 2], big + 1);
        EXPECT_DOUBLE_EQ(std::fabs(ringArea(*r, big + 2)), 100);
        EXPECT_EQ(r->depths[small], 0);
        EXPECT_EQ(r->depths[small + 1], 1);
        EXPECT_EQ(r->parents[small + 1], small);
        EXPECT_DOUBLE_EQ(regionArea(*r), 900 - 400 + 100 + 100 - 36);
    }
}

TEST(RCGeometry, InputSetsCountByParity) {
    // Two overlapping squares in one set: their overlap is not part of the region.
    const Record overlap = offsetOf(PathSet{squarePoints(0, 0, 10), squarePoints(5, 5, 10)}, 0);
    expectSucceeded(overlap);
    EXPECT_NEAR(regionArea(*overlap), 150, 1e-9);
    EXPECT_FALSE(contains(*overlap, 7.5, 7.5));
    EXPECT_TRUE(contains(*overlap, 2, 2));
    // A figure eight becomes two rings.
    const Record eight = offsetOf(PathSet{{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, 0);
    expectSucceeded(eight);
    EXPECT_EQ(eight->path_count, 2);
    EXPECT_NEAR(regionArea(*eight), 50, 1e-9);
}

TEST(RCGeometry, BooleanOperations) {
    const PathSet a{squarePoints(0, 0, 10)}, b{squarePoints(5, 0, 10, true)};
    struct Case {
        int32_t op;
        double area;
        bool left, middle, right;
    };
    for (const Case& c : {Case{1, 150, true, true, true}, Case{2, 50, true, false, false},
                          Case{3, 50, false, true, false}, Case{4, 100, true, false, true}}) {
        const Record r = booleanOf(c.op, a, b);
        expectSucceeded(r);
        EXPECT_NEAR(regionArea(*r), c.area, 1e-9) << c.op;
        EXPECT_EQ(contains(*r, 2, 5), c.left) << c.op;
        EXPECT_EQ(contains(*r, 7, 5), c.middle) << c.op;
        EXPECT_EQ(contains(*r, 12, 5), c.right) << c.op;
    }
    // A difference that cuts a hole gives the hole as its own ring.
    const Record hole = booleanOf(2, PathSet{squarePoints(0, 0, 10)}, PathSet{squarePoints(3, 3, 4)});
    expectSucceeded(hole);
    ASSERT_EQ(hole->path_count, 2);
    EXPECT_EQ(hole->depths[1], 1);
    EXPECT_EQ(hole->parents[1], 0);
}

TEST(RCGeometry, OffsetsGrowAndShrink) {
    const Record grown = offsetOf(unitSquare, 2);
    expectSucceeded(grown);
    ASSERT_EQ(grown->path_count, 1);
    // Square plus four 10 x 2 bands plus a circle of radius 2 (chords lie inside it).
    const double exact = 100 + 80 + std::numbers::pi * 4;
    EXPECT_LT(regionArea(*grown), exact);
    EXPECT_GT(regionArea(*grown), exact - 2 * std::numbers::pi * 2 * 0.002);
    for (int32_t i = 0; i < grown->point_count; ++i) {
        const RCPoint& p = grown->points[i];
        const double dx = std::max({-p.x, p.x - 10, 0.0}), dy = std::max({-p.y, p.y - 10, 0.0});
        EXPECT_NEAR(std::hypot(dx, dy), 2, 0.00001);
    }
    const Record shrunk = offsetOf(unitSquare, -3);
    expectSucceeded(shrunk);
    EXPECT_NEAR(regionArea(*shrunk), 16, 1e-9);
    const Record gone = offsetOf(unitSquare, -6);
    expectSucceeded(gone);
    EXPECT_EQ(gone->path_count, 0);
}

TEST(RCGeometry, PocketPassesOfASquare) {
    const Record r = pocketOf(unitSquare, 1.2, 1.1);
    expectSucceeded(r);
    ASSERT_EQ(r->path_count, 4);
    const double sides[] = {7.6, 5.4, 3.2, 1.0};  // distances 1.2, 2.3, 3.4, 4.5; the pass at 5.6 is empty
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r->levels[i], i);
        EXPECT_EQ(r->depths[i], 0);
        EXPECT_EQ(r->parents[i], -1);
        EXPECT_NEAR(std::fabs(ringArea(*r, i)), sides[i] * sides[i], 1e-9);
        EXPECT_TRUE(contains(*r, 5 - sides[i] / 2 + 0.01, 5, i));
        EXPECT_FALSE(contains(*r, 5 - sides[i] / 2 - 0.01, 5, i));
    }
}

TEST(RCGeometry, PocketPassesKeepTheirHoles) {
    // The hole grows by 1 mm a pass and the outline shrinks: passes at 1 ... 7 mm are a frame around the
    // hole; at 8 mm only four corners are left; at 9 mm nothing.
    const Record r = pocketOf(PathSet{squarePoints(0, 0, 40), squarePoints(15, 15, 10)}, 1, 1);
    expectSucceeded(r);
    ASSERT_EQ(r->path_count, 7 * 2 + 4);
    for (int32_t level = 0; level < 7; ++level) {
        const int32_t i = 2 * level;
        EXPECT_EQ(r->levels[i], level);
        EXPECT_EQ(r->levels[i + 1], level);
        EXPECT_EQ(r->depths[i], 0);
        EXPECT_EQ(r->parents[i], -1);
        EXPECT_EQ(r->depths[i + 1], 1);
        EXPECT_EQ(r->parents[i + 1], i);
        const double d = 1 + level;
        EXPECT_NEAR(std::fabs(ringArea(*r, i)), (40 - 2 * d) * (40 - 2 * d), 1e-9);
        EXPECT_TRUE(contains(*r, 15 - d - 0.25, 20, level)) << level;
        EXPECT_FALSE(contains(*r, 15 - d + 0.25, 20, level)) << level;
    }
    for (int32_t i = 14; i < 18; ++i) {
        EXPECT_EQ(r->levels[i], 7);
        EXPECT_EQ(r->depths[i], 0);
        EXPECT_TRUE(contains(*r, 8.2, 8.2, 7));
    }
}

// The distance (mm) from p to the closed ring i of a record.
double ringDistance(const RCGeometryResult& r, int32_t i, RCPoint p) {
    double best = 1e300;
    for (int32_t k = r.offsets[i]; k < r.offsets[i + 1]; ++k) {
        const RCPoint a = r.points[k], b = r.points[k + 1 < r.offsets[i + 1] ? k + 1 : r.offsets[i]];
        const double ex = b.x - a.x, ey = b.y - a.y, length = ex * ex + ey * ey;
        const double t = length > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / length, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
    }
    return best;
}

// Passes run in parallel, deep ones offset only from the input that reaches them; each must match the
// offset of the whole input by its own distance: the same rings in the same tree, every vertex of each
// within 0.001 mm of the other.
TEST(RCGeometry, ParallelPassesMatchSingleOffsets) {
    PathSet set;
    std::vector<RCPoint> outline, island;
    for (int i = 0; i < 900; ++i) {
        const double t = 2 * std::numbers::pi * i / 900, r = 40 + 3 * std::sin(7 * t);
        outline.push_back({r * std::cos(t), r * std::sin(t)});
    }
    for (int i = 0; i < 60; ++i) {
        const double t = -2 * std::numbers::pi * i / 60;
        island.push_back({15 + 4 * std::cos(t), 4 * std::sin(t)});
    }
    set.add(outline).add(island);
    const Record pocket = pocketOf(set, 1.5, 1.25);
    expectSucceeded(pocket);
    const int32_t passes = pocket->levels[pocket->path_count - 1] + 1;
    EXPECT_GT(passes, 15);
    int32_t at = 0;
    for (int32_t level = 0; level < passes; ++level) {
        const Record single = offsetOf(set, -(1.5 + level * 1.25));
        expectSucceeded(single);
        for (int32_t i = 0; i < single->path_count; ++i, ++at) {
            ASSERT_LT(at, pocket->path_count);
            EXPECT_EQ(pocket->levels[at], level);
            EXPECT_EQ(pocket->depths[at], single->depths[i]);
            const int32_t base = at - i;
            EXPECT_EQ(pocket->parents[at], single->parents[i] < 0 ? -1 : single->parents[i] + base);
            for (int32_t k = single->offsets[i]; k < single->offsets[i + 1]; ++k)
                ASSERT_LE(ringDistance(*pocket, at, single->points[k]), 0.001) << "pass " << level;
            for (int32_t j = pocket->offsets[at]; j < pocket->offsets[at + 1]; ++j)
                ASSERT_LE(ringDistance(*single, i, pocket->points[j]), 0.001) << "pass " << level;
        }
    }
    EXPECT_EQ(at, pocket->path_count);
    EXPECT_EQ(offsetOf(set, -(1.5 + passes * 1.25))->path_count, 0);
}

TEST(RCGeometry, ResultLimits) {
    const char* const limit = "Przekroczony limit wynikowej geometrii.";
    // 3,000 separate squares grown with a fine arc tolerance make more than 2,000,000 points.
    PathSet many;
    for (int i = 0; i < 3000; ++i) many.add(squarePoints((i % 60) * 10.0, (i / 60) * 10.0, 1));
    EXPECT_EQ(failureOf(offsetOf(many, 1, 0.00001)), limit);
    // 30,000 squares give 30,000 rings in each of four passes: more than 100,000 rings.
    PathSet grid;
    for (int i = 0; i < 30000; ++i) grid.add(squarePoints((i % 200) * 6.0, (i / 200) * 6.0, 5));
    EXPECT_EQ(failureOf(pocketOf(grid, 0.5, 0.5)), limit);
    EXPECT_EQ(pocketOf(grid, 0.5, 0.5, 3)->failed, 1);
    // A fine zigzag grown by 100,000 mm would explode; it is refused before the work starts.
    std::vector<RCPoint> zigzag;
    for (int i = 0; i < 200000; ++i) zigzag.push_back({i % 2 ? 1.0 : 0.0, i * 0.01});
    zigzag.push_back({-5, 2000});
    zigzag.push_back({-5, 0});
    EXPECT_EQ(failureOf(offsetOf(PathSet{zigzag}, 100000)), limit);
    EXPECT_EQ(offsetOf(PathSet{zigzag}, -0.1)->failed, 0);
}

const char* const workBudgetText = "Przekroczony budzet pracy obliczen geometrii.";

// A comb of n points: teeth 10 mm high side by side along x, pitch apart, on a 5 mm back.
std::vector<RCPoint> comb(int teeth, double pitch) {
    std::vector<RCPoint> ring;
    for (int i = 0; i < teeth; ++i) ring.push_back({i * pitch / 2, i % 2 ? 10.0 : 0.0});
    ring.push_back({(teeth - 1) * pitch / 2, -5});
    ring.push_back({0, -5});
    return ring;
}

// The record's rings with every point turned back by a right angle (x, y -> y, -x), each ring's points
// sorted, so that two results compare as point sets.
std::vector<std::vector<std::pair<double, double>>> ringsOf(const RCGeometryResult& r, bool turnBack) {
    std::vector<std::vector<std::pair<double, double>>> rings;
    for (int32_t i = 0; i < r.path_count; ++i) {
        auto& ring = rings.emplace_back();
        for (int32_t k = r.offsets[i]; k < r.offsets[i + 1]; ++k)
            ring.emplace_back(turnBack ? r.points[k].y : r.points[k].x, turnBack ? -r.points[k].x : r.points[k].y);
        std::sort(ring.begin(), ring.end());
    }
    std::sort(rings.begin(), rings.end());
    return rings;
}

// The library sweeps along y and inserts each local minimum by a linear search, so teeth side by side
// along x cost it quadratic work. Such a drawing is computed turned by a right angle, exactly as the
// turned drawing is, and what is refused is refused for its work, not for a size it does not have.
TEST(RCGeometry, CombsAreComputedInTheirCheapPlane) {
    for (const int points : {20000, 100000}) {
        SCOPED_TRACE(points);
        const auto turn = [](std::vector<RCPoint> ring) {
            for (RCPoint& p : ring) p = {-p.y, p.x};
            return ring;
        };
        const std::vector<RCPoint> teeth = comb(points, 1), turned = turn(teeth);
        const Record straight = offsetOf(PathSet{teeth}, -0.1);
        expectSucceeded(straight);
        EXPECT_EQ(straight->path_count, 1);
        EXPECT_GT(straight->point_count, points * 2);
        const Record reference = offsetOf(PathSet{turned}, -0.1);
        expectSucceeded(reference);
        EXPECT_EQ(ringsOf(*straight, false), ringsOf(*reference, true));
        // The square closes the gap above the first valley: the comb with one hole.
        const Record joined = booleanOf(1, PathSet{squarePoints(-1, 8, 3)}, PathSet{teeth});
        expectSucceeded(joined);
        EXPECT_EQ(joined->path_count, 2);
        const Record joinedTurned = booleanOf(1, PathSet{turn(squarePoints(-1, 8, 3))}, PathSet{turned});
        expectSucceeded(joinedTurned);
        EXPECT_EQ(ringsOf(*joined, false), ringsOf(*joinedTurned, true));
    }
    // Teeth along the bottom and along the left side are costly in either plane: refused for the work.
    std::vector<RCPoint> both;
    for (int i = 0; i < 200000; ++i) both.push_back({i * 0.01, i % 2 ? -1.0 : 0.0});
    both.push_back({2000, 2000});
    for (int i = 0; i < 200000; ++i) both.push_back({i % 2 ? -1.0 : 0.0, 2000 - i * 0.01});
    EXPECT_EQ(failureOf(offsetOf(PathSet{both}, -0.1)), workBudgetText);
    EXPECT_EQ(failureOf(pocketOf(PathSet{both}, 1, 1)), workBudgetText);
    EXPECT_EQ(failureOf(booleanOf(1, PathSet{squarePoints(0, 0, 1)}, PathSet{both})), workBudgetText);
}

int32_t countPolls(void* context) {
    auto* calls = static_cast<int*>(context);
    return ++*calls > 3 ? 1 : 0;
}

TEST(RCGeometry, CancellationPollStopsLongCalls) {
    int calls = 0;
    const PathSet big{squarePoints(0, 0, 1000)};
    Record pocket(rc_geometry_pocket_polled(big.points.data(), big.pointCount(), big.offsets.data(), big.pathCount(),
                                            10000, 1, 1, 0.002, 0, countPolls, &calls));
    EXPECT_EQ(failureOf(pocket), "Obliczenia zostaly anulowane.");
    EXPECT_EQ(calls, 4);  // no poll after the one that said stop
    // Passes computed on several threads stop as well, and the cancellation is what is reported.
    std::vector<RCPoint> outline;
    for (int i = 0; i < 900; ++i) {
        const double t = 2 * std::numbers::pi * i / 900, r = 40 + 3 * std::sin(7 * t);
        outline.push_back({r * std::cos(t), r * std::sin(t)});
    }
    const PathSet wavy{outline};
    calls = 0;
    Record parallel(rc_geometry_pocket_polled(wavy.points.data(), wavy.pointCount(), wavy.offsets.data(),
                                              wavy.pathCount(), 10000, 1, 1, 0.002, 0, countPolls, &calls));
    EXPECT_EQ(failureOf(parallel), "Obliczenia zostaly anulowane.");
    EXPECT_EQ(calls, 4);
    int never = -1000;
    Record offset(rc_geometry_offset_polled(big.points.data(), big.pointCount(), big.offsets.data(), big.pathCount(),
                                            -1, 0.002, countPolls, &never));
    expectSucceeded(offset);
    EXPECT_GT(never, -1000);
}

TEST(RCGeometry, VersionNamesTheLibrary) {
    const std::string version = rc_geometry_version();
    EXPECT_NE(version.find("Clipper 6.4.2"), std::string::npos) << version;
    EXPECT_NE(version.find("grid=0.00001mm"), std::string::npos);
    EXPECT_EQ(version, rc_geometry_version());
}

// Thinning keeps every original vertex within its distance of the thinned ring and the other way round.
TEST(RCGeometryThinning, StaysWithinItsDistance) {
    ClipperLib::Path ring;
    for (int i = 0; i < 20000; ++i) {
        const double t = 2 * std::numbers::pi * i / 20000, r = 1e6 * (1 + 0.1 * std::sin(9 * t));
        ring.emplace_back(std::llround(r * std::cos(t)), std::llround(r * std::sin(t)));
    }
    ring.emplace_back(ring[0].X + 300000, ring[0].Y);  // a sharp spike must survive
    const double eps = 50;
    const ClipperLib::Path thin = RCKernel::thinned(ring, eps);
    EXPECT_LT(thin.size(), ring.size() / 5);
    EXPECT_EQ(thin[0], ring[0]);
    const auto segmentDistance = [](const ClipperLib::IntPoint& p, const ClipperLib::IntPoint& a,
                                    const ClipperLib::IntPoint& b) {
        const double vx = double(b.X - a.X), vy = double(b.Y - a.Y), wx = double(p.X - a.X), wy = double(p.Y - a.Y);
        const double len = vx * vx + vy * vy;
        const double t = len > 0 ? std::clamp((wx * vx + wy * vy) / len, 0.0, 1.0) : 0;
        return std::hypot(wx - t * vx, wy - t * vy);
    };
    // Walk both rings together: thinned vertices are original vertices in order.
    size_t k = 0;
    for (size_t j = 0; j < thin.size(); ++j) {
        const ClipperLib::IntPoint& a = thin[j];
        const ClipperLib::IntPoint& b = thin[(j + 1) % thin.size()];
        while (ring[k] != a) ++k;
        for (size_t m = k; ring[m % ring.size()] != b || m == k; ++m)
            ASSERT_LE(segmentDistance(ring[m % ring.size()], a, b), eps) << m;
    }
    EXPECT_NE(std::find(thin.begin(), thin.end(), ring.back()), thin.end());
}

// The inradius bound never falls below the true inradius and, given the work, lies within its precision.
TEST(RCGeometryInradius, BoundIsCloseAboveTheInradius) {
    const auto square = [](double x, double y, double side) {
        return ClipperLib::Path{{std::llround(x * 1e5), std::llround(y * 1e5)},
                                {std::llround((x + side) * 1e5), std::llround(y * 1e5)},
                                {std::llround((x + side) * 1e5), std::llround((y + side) * 1e5)},
                                {std::llround(x * 1e5), std::llround((y + side) * 1e5)}};
    };
    ClipperLib::Path polygon;
    for (int i = 0; i < 1000; ++i) {
        const double t = 2 * std::numbers::pi * i / 1000;
        polygon.emplace_back(std::llround(3e6 * std::cos(t)), std::llround(3e6 * std::sin(t)));
    }
    ClipperLib::Path hole = square(15, 15, 10);
    ClipperLib::ReversePath(hole);
    struct Case {
        const char* name;
        ClipperLib::Paths rings;
        double inradius;  // mm
    };
    const Case cases[] = {
        {"square", {square(0, 0, 10)}, 5},
        {"strip", {{{0, 0}, {4000000, 0}, {4000000, 300000}, {0, 300000}}}, 1.5},
        // On the diagonal of the frame, equally far from its outer sides and the hole's corner.
        {"frame", {square(0, 0, 40), hole}, 15 * std::numbers::sqrt2 / (1 + std::numbers::sqrt2)},
        {"polygon", {polygon}, 30 * std::cos(std::numbers::pi / 1000)},
    };
    const double precision = 500;  // grid units
    for (const Case& c : cases) {
        const double bound = RCKernel::inscribedRadiusBound(c.rings, precision, 1e8) / 1e5;
        EXPECT_GE(bound, c.inradius - 1e-9) << c.name;
        EXPECT_LE(bound, c.inradius + (precision + 2) / 1e5) << c.name;
        // Without the work for the search it is the coarse bound, which still lies above.
        EXPECT_EQ(RCKernel::inscribedRadiusBound(c.rings, precision, 1), RCKernel::inradiusBound(c.rings)) << c.name;
    }
    EXPECT_EQ(RCKernel::inscribedRadiusBound({}, precision, 1e8), 0);
}

}  // namespace
}  // namespace qv::test
