// Tests of the cutter profile: heights over the distance from the axis and radii over the height.
#include "tools/CutterShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qv {
namespace {

TEST(CutterShape, HeightsAndRadiiOfEachProfile) {
    struct Case {
        const char* name;
        CutterShape shape;
        double distance;
        std::optional<double> height;
        double heightAbove;
        double radius;
    };
    const double root3 = std::sqrt(3.0);
    // Diameter 6 gives r = 3. For the ball at height 1 the radius is sqrt(3² - (3 - 1)²) =
    // sqrt(5). A 60 degree V has a half angle of 30 degrees, so distance 1 lies at 1 / tan(30°) =
    // root3. The row with distance -3 shows that the sign of the distance does not count, and that
    // above the cone, at height 10, the radius stays at 3.
    const Case cases[] = {
        {"flat anywhere under it", CutterShape::flat(6), 2, 0.0, 1, 3},
        {"flat beyond its radius", CutterShape::flat(6), 3.5, std::nullopt, 0, 3},
        {"ball at its centre line", CutterShape::ball(6), 0, 0.0, 1, std::sqrt(5.0)},
        {"ball at its rim", CutterShape::ball(6), 3, 3.0, 4, 3},
        {"90 degree V", CutterShape::vee(6, 90), 2, 2.0, 1.5, 1.5},
        {"60 degree V", CutterShape::vee(6, 60), 1, root3, root3, 1},
        {"V above its cone", CutterShape::vee(6, 90), -3, 3.0, 10, 3},
        {"V at its tip", CutterShape::vee(6, 90), 0, 0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> height = c.shape.heightAt(c.distance);
        // Stops the test on a mismatch, because the lines below dereference both optionals after
        // testing only one.
        ASSERT_EQ(height.has_value(), c.height.has_value());
        if (height) {
            EXPECT_NEAR(*height, *c.height, 1e-12);
        }
        EXPECT_NEAR(c.shape.radiusAt(c.heightAbove), c.radius, 1e-12);
    }
    EXPECT_NEAR(CutterShape::flankSpread(90), 1, 1e-15);
}

}  // namespace
}  // namespace qv
