// The tangent points, bulge and largest radius of a corner fillet.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "sketch/FilletGeometry.h"

namespace qv {
namespace {

TEST(FilletGeometryTest, RightAngleCorner) {
    // Corner 2 of a 20 × 10 rectangle drawn counter-clockwise.
    const FilletPoints f = filletPoints(V(20, 0), V(20, 10), V(0, 10), 3, 1);
    EXPECT_NEAR(f.first.x, 20, 1e-9);
    EXPECT_NEAR(f.first.y, 7, 1e-9);
    EXPECT_NEAR(f.second.x, 17, 1e-9);
    EXPECT_NEAR(f.second.y, 10, 1e-9);
    EXPECT_NEAR(f.bulge, 0.4142135623730951, 1e-12);
    EXPECT_NEAR(f.largest, 10, 1e-9);
    // Walked the other way round the corner turns right: the arc runs clockwise.
    EXPECT_NEAR(filletPoints(V(0, 10), V(20, 10), V(20, 0), 3, 1).bulge, -0.4142135623730951, 1e-12);
}

TEST(FilletGeometryTest, Refusals) {
    EXPECT_EQ(test::thrownMessage([] { filletPoints(V(20, 0), V(20, 10), V(0, 10), 12, 1); }),
              "Promień za duży dla tego narożnika. Największy możliwy: R10.");
    // The largest radius is named in drawing millimetres.
    EXPECT_EQ(test::thrownMessage([] { filletPoints(V(20, 0), V(20, 10), V(0, 10), 12, 2.5); }),
              "Promień za duży dla tego narożnika. Największy możliwy: R25.");
    EXPECT_EQ(test::thrownMessage([] { filletPoints(V(0, 0), V(5, 0), V(10, 0), 1, 1); }),
              "Odcinki są współliniowe — tu nie ma narożnika do zaokrąglenia.");
    EXPECT_EQ(test::thrownMessage([] { filletPoints(V(5, 0), V(5, 0), V(10, 3), 1, 1); }),
              "Narożnik ma odcinek zerowej długości.");
}

}  // namespace
}  // namespace qv
