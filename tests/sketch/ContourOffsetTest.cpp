// Offset contours of closed objects: areas, refusals, and all-or-nothing adding.
#include <gtest/gtest.h>

#include <cmath>

#include "TestSupport.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "sketch/ContourOffset.h"

namespace qv {
namespace {

// Offsets shapes in a blank project and follows the returned ids back to the new contours, whose
// size is measured by area or by distance from a centre. Areas are compared without their sign, so
// the direction a contour is drawn in does not matter. For refusals the whole project text is
// taken first and compared once after all the failing calls, so one contour left behind by any of
// them would show.
double areaOf(const Project& project, const std::string& id) {
    return std::fabs(Geometry::area(project.shape(id)->vertices()));
}

TEST(ContourOffsetTest, SquareGrowsWithRoundCornersAndShrinksExactly) {
    Project project = Project::blank();
    const std::string square = project.addRect(V(0, 0), 10, 10);
    const std::vector<std::string> out = offsetShapes(project, {square}, 1);
    ASSERT_EQ(out.size(), 1u);
    // Four sides add 40 to the original 100 and four quarter circles of radius 1 add about 3.14,
    // giving 143.14. Square corners would give 144 and cut ones 142.
    EXPECT_GT(areaOf(project, out[0]), 143);
    EXPECT_LT(areaOf(project, out[0]), 143.3);
    EXPECT_TRUE(project.shape(out[0])->closed());
    const std::vector<std::string> in = offsetShapes(project, {square}, -2);
    ASSERT_EQ(in.size(), 1u);
    // Inwards the corners stay sharp: (10 - 2 · 2)² = 36.
    EXPECT_NEAR(areaOf(project, in[0]), 36, 1e-6);
}

TEST(ContourOffsetTest, CircleBecomesAPolylineOnTheLargerCircle) {
    Project project = Project::blank();
    const std::string circle = project.addCircle(V(5, 5), 20);
    const std::vector<std::string> out = offsetShapes(project, {circle}, 1);
    ASSERT_EQ(out.size(), 1u);
    for (const V& p : project.shape(out[0])->vertices()) {
        EXPECT_EQ(p.bulge, 0);
        // The circle is given by its diameter, 20, so the offset radius is 10 + 1 = 11.
        EXPECT_NEAR((p - V(5, 5)).length(), 11, 0.01);
    }
    EXPECT_EQ(project.shape(circle)->kind(), "circle");
}

TEST(ContourOffsetTest, RefusalsChangeNothing) {
    Project project = Project::blank();
    const std::string big = project.addRect(V(0, 0), 20, 20);
    // Moving the sides of this square in by 6 passes its half width of 5, while the 20 mm square
    // would still keep 8 × 8.
    const std::string square = project.addRect(V(50, 0), 10, 10);
    const std::string line = project.addPolyline({V(0, 50), V(10, 50)}, false);
    const std::string before = project.data();
    // Distances as small as 1e-7 count as zero in both directions, and so does a value that is not
    // a number.
    for (double distance : {0.0, 1e-7, -1e-7, std::nan("")}) {
        EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {square}, distance); }),
                  "Odsunięcie musi być różne od zera.");
    }
    // Past the offset's bound the message says so, with the value and the bound.
    EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {square}, 100000.0); }),
              "Odsunięcie 100000 mm przekracza granicę ±100 000 mm; podaj mniejsze odsunięcie.");
    EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {square}, -5e6); }),
              "Odsunięcie -5000000 mm przekracza granicę ±100 000 mm; podaj mniejsze odsunięcie.");
    // Every offset is computed before the first is added: the big square's contour is not left behind
    // when the small one vanishes.
    EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {big, square}, -6); }),
              "Odsunięcie #" + square + " o -6 mm likwiduje kontur.");
    EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {big, line}, 1); }),
              "Odsunięcie działa na zamkniętych konturach i okręgach (#" + line + " jest otwarty).");
    EXPECT_EQ(test::thrownMessage([&] { offsetShapes(project, {"404"}, 1); }), "Zaznacz zamknięte kontury.");
    EXPECT_EQ(project.data(), before);
}

}  // namespace
}  // namespace qv
