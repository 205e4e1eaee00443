// Regular polygon corners about a centre through one vertex.
#include "document/RegularPolygon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

// Checks corner order, radius and the minimum side count of polygonPoints, which takes the centre,
// the first corner and the number of sides.
TEST(RegularPolygon, StartsAtTheVertexAndTurnsCounterClockwise) {
    const auto points = polygonPoints(V(100, 0), V(120, 0, 7, 0.5), 6);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[0], V(120, 0));
    // Corners are 60° apart on radius 20, so the second is at 100 + 20 · cos 60° = 110 and 20 ·
    // sin 60° = 10 · √3.
    EXPECT_NEAR(points[1].x, 110, 1e-12);
    EXPECT_NEAR(points[1].y, 10 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(points[3].x, 80, 1e-12);
    EXPECT_NEAR(points[3].y, 0, 1e-12);
    for (const V& p : points) {
        EXPECT_NEAR(std::hypot(p.x - 100, p.y), 20, 1e-12);
        // The given vertex has z 7 and bulge 0.5; neither is carried over.
        EXPECT_EQ(p.z, 0);
        EXPECT_EQ(p.bulge, 0);
    }
}

TEST(RegularPolygon, FewerThanThreeSidesGiveNothing) {
    EXPECT_TRUE(polygonPoints(V(0, 0), V(1, 0), 2).empty());
    EXPECT_TRUE(polygonPoints(V(0, 0), V(1, 0), 0).empty());
    EXPECT_TRUE(polygonPoints(V(0, 0), V(1, 0), -4).empty());
}

}  // namespace
}  // namespace qv
