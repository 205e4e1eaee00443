// Ring start, point in polygon and corner reliefs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cam/RingTools.h"
#include "geometry/Geometry.h"

using namespace qv;
using namespace qv::AdvancedCAM;

namespace {
const std::vector<V> kSquareRing = {V(0, 0), V(10, 0), V(10, 10), V(0, 10)};
}

TEST(RingTools, StartingAtTheNearestBoundaryPoint) {
    EXPECT_EQ(starting(kSquareRing, V(5, -3)), (std::vector<V>{V(5, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)}));
    EXPECT_EQ(starting(kSquareRing, V(20, 20)), (std::vector<V>{V(10, 10), V(0, 10), V(0, 0), V(10, 0)}));
    // Ties go to the first edge; a start on a vertex adds no duplicate.
    EXPECT_EQ(starting(kSquareRing, V(-1, -1)), kSquareRing);
    const std::vector<V> line = {V(0, 0), V(1, 1)};
    EXPECT_EQ(starting(line, V(5, 5)), line);
}

TEST(RingTools, ContainsByEvenOdd) {
    EXPECT_TRUE(contains(kSquareRing, V(5, 5)));
    EXPECT_FALSE(contains(kSquareRing, V(15, 5)));
    EXPECT_FALSE(contains({}, V(0, 0)));
}

TEST(RingTools, DogbonesOnlyAtSharpInsideCorners) {
    // An inside profile of a 10 mm square with a 1.5 mm radius: every corner gets a relief whose tip
    // touches the drawn corner at the tool radius.
    const std::vector<V> ring = {V(1.5, 1.5), V(8.5, 1.5), V(8.5, 8.5), V(1.5, 8.5)};
    auto reliefs = dogbones(ring, kSquareRing, 1.5);
    ASSERT_EQ(reliefs.size(), 4u);
    EXPECT_EQ(reliefs[0].first, V(1.5, 1.5));
    EXPECT_NEAR(reliefs[0].second.x, 1.5 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(reliefs[0].second.y, 1.5 / std::sqrt(2.0), 1e-12);
    // A bend of 20 degrees or less is no corner.
    const std::vector<V> gentle = {V(0, 0), V(10, 0), V(20, 3.5), V(10, 20)};
    for (const auto& [vertex, tip] : dogbones(gentle, gentle, 1.5)) EXPECT_NE(vertex, V(10, 0));
}

TEST(RingTools, DogbonesOfASquarePocketAndTheTwentyDegreeRule) {
    // The final ring of a 20 mm square pocket cut with a 6 mm tool: four reliefs, each tip 3 mm from the
    // drawn corner along the diagonal.
    const std::vector<V> source = {V(0, 0), V(20, 0), V(20, 20), V(0, 20)};
    const auto reliefs = dogbones({V(3, 3), V(17, 3), V(17, 17), V(3, 17)}, source, 3);
    ASSERT_EQ(reliefs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const V& corner = source[i];
        EXPECT_NEAR(std::hypot(reliefs[i].second.x - corner.x, reliefs[i].second.y - corner.y), 3, 1e-12);
        EXPECT_NEAR(std::fabs(reliefs[i].second.x - corner.x), std::fabs(reliefs[i].second.y - corner.y), 1e-12);
    }
    // A vertex where the ring turns by 45 degrees gets a relief; one turning by 10 degrees does not.
    for (auto [degrees, expected] : {std::pair{45.0, true}, std::pair{10.0, false}}) {
        const double a = degrees * std::numbers::pi / 180;
        const std::vector<V> ring = {V(-10, 0), V(0, 0), V(10 * std::cos(a), 10 * std::sin(a)), V(-10, 40)};
        bool found = false;
        for (const auto& [vertex, tip] : dogbones(ring, {V(0, -2), V(100, 100)}, 1)) found |= vertex == V(0, 0);
        EXPECT_EQ(found, expected) << degrees;
    }
}

// Each contour is found on the rings of a kernel union that its outline bounds: an outer ring, a hole, the
// rings of two overlapping contours; a copy cancelled by its twin lies on none.
TEST(RingTools, SourceRingsOfAKernelUnion) {
    const auto box = [](double x0, double y0, double x1, double y1) {
        return std::vector<V>{V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)};
    };
    const std::vector<std::vector<V>> contours = {box(0, 0, 30, 30), box(10, 10, 20, 20), box(40, 0, 50, 10),
                                                  box(45, 5, 55, 15), box(70, 0, 80, 10), box(70, 0, 80, 10)};
    const std::vector<GeometryRing> united = Geometry::boolean(contours, {}, 1);
    std::vector<const std::vector<V>*> rings;
    for (const GeometryRing& ring : united) rings.push_back(&ring.points);
    const std::vector<std::vector<size_t>> lying = sourceRings(contours, rings);
    ASSERT_EQ(lying.size(), contours.size());
    const auto ringWith = [&](const V& corner) {
        for (size_t r = 0; r < united.size(); ++r)
            for (const V& p : united[r].points)
                if (std::hypot(p.x - corner.x, p.y - corner.y) < 1e-6) return r;
        return united.size();
    };
    EXPECT_EQ(lying[0], std::vector<size_t>{ringWith(V(0, 0))});
    EXPECT_EQ(lying[1], std::vector<size_t>{ringWith(V(10, 10))});  // the hole
    // Overlapping squares: each lies on the rings its outline still bounds.
    EXPECT_NE(std::find(lying[2].begin(), lying[2].end(), ringWith(V(40, 0))), lying[2].end());
    EXPECT_NE(std::find(lying[3].begin(), lying[3].end(), ringWith(V(55, 15))), lying[3].end());
    EXPECT_TRUE(lying[4].empty());
    EXPECT_TRUE(lying[5].empty());
    EXPECT_TRUE(sourceRings(contours, {}).at(0).empty());
}
