// The bulge of the arc through three points.
#include <gtest/gtest.h>

#include <cmath>

#include "sketch/ArcThroughPoints.h"

namespace qv {
namespace {

// Puts a middle point between the fixed ends (0,0) and (10,0) and checks the bulge that comes
// back: halfway along, its size is depth over half chord, so 5 / 5 = 1 and 6 / 5 = 1.2.
TEST(ArcThroughPointsTest, BulgeCases) {
    struct Case {
        const char* name;
        V through;
        std::optional<double> bulge;
    };
    const Case cases[] = {
        {"below the chord: counter-clockwise half circle", V(5, -5), 1.0},
        {"above the chord: clockwise half circle", V(5, 5), -1.0},
        {"below the circle's centre: the larger arc", V(5, -6), 1.2},
        {"in line with the chord", V(5, 0), std::nullopt},
        {"nearly in line beyond the end: too near a full circle", V(20, -0.000001), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bulge = bulgeThrough(V(0, 0), c.through, V(10, 0));
        ASSERT_EQ(bulge.has_value(), c.bulge.has_value());
        if (bulge) {
            EXPECT_NEAR(*bulge, *c.bulge, 1e-9);
        }
    }
    // A depth of 0.00001 over a half chord of 5 gives about 0.000002, which is still an arc and
    // not a refusal.
    const auto flat = bulgeThrough(V(0, 0), V(5, -0.00001), V(10, 0));
    ASSERT_TRUE(flat.has_value());
    EXPECT_GT(*flat, 0);
    EXPECT_LT(*flat, 1e-5);
}

}  // namespace
}  // namespace qv
