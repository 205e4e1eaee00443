// The vertex value, object matrices and bulge arc expansion.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/Matrix.h"
#include "document/V.h"
#include "document/Xml.h"

using namespace qv;

TEST(V, ArithmeticDropsBulgeAndTextOmitsIt) {
    // Equality compares the bulge too, so a result equal to a V built without one shows that the
    // operator cleared the 0.5: (1,1,0) - (1,2,3) gives (0,-1,-3) with bulge 0.
    V a(1, 1, 0, 0.5);
    EXPECT_EQ((a + V(0, 0)).bulge, 0);
    EXPECT_EQ((a - V(1, 2, 3)), V(0, -1, -3));
    EXPECT_EQ((a * 2), V(2, 2, 0));
    EXPECT_EQ(V(5, 5, 0, 1).string(), "5,5,0");
    // z does not count towards the length: 3 and 4 give 5, while z = 100 would raise it to about
    // 100.12.
    EXPECT_DOUBLE_EQ(V(3, 4, 100).length(), 5);
    EXPECT_NE(V(1, 2, 0, 0.1), V(1, 2, 0, 0));
    EXPECT_DOUBLE_EQ(cross(V(1, 0), V(0, 1)), 1);
}

TEST(V, Parse) {
    EXPECT_EQ(V::parse("1,2"), V(1, 2, 0));
    EXPECT_EQ(V::parse(" 1 , 2 , 3 "), V(1, 2, 3));
    EXPECT_EQ(V::parse("1\n,2"), V(1, 2));
    for (const char* bad : {"1,2,3,4", "1", "1,,2", "1,inf", "", "1,garbage,2", "1;2"})
        EXPECT_FALSE(V::parse(bad)) << bad;
}

namespace {

// A null m leaves out the mat element, which is read differently from an empty m. The returned
// document owns the nodes, so the caller keeps it while using the root.
XmlDocPtr objectWithMatrix(const char* m) {
    std::string xml = m ? std::string("<pline><mat m=\"") + m + "\"/></pline>" : "<pline/>";
    return parseXml(xml);
}

}  // namespace

TEST(Matrix, ReadsIdentityNumbersAndRefusesTheRest) {
    auto none = objectWithMatrix(nullptr);
    EXPECT_EQ(matrix(xmlDocGetRootElement(none.get())), identity);
    auto named = objectWithMatrix("Identity");
    EXPECT_EQ(matrix(xmlDocGetRootElement(named.get())), identity);
    // The XML parser turns the literal tab into a space, but &#10; reaches the reader as a real
    // line feed. The translation sits at indices 12 to 14.
    auto spaced = objectWithMatrix("1\t0 0 0&#10;0 1 0 0 0 0 1 0 10  -5 0 1");
    auto m = matrix(xmlDocGetRootElement(spaced.get()));
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[12], 10);
    EXPECT_EQ((*m)[13], -5);
    for (const char* bad : {"identity", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 0",
                            "nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", ""}) {
        auto doc = objectWithMatrix(bad);
        EXPECT_FALSE(matrix(xmlDocGetRootElement(doc.get()))) << bad;
    }
}

TEST(Matrix, TransformAppliesAffinePart) {
    EXPECT_EQ(transform(V(1, 2, 3, 0.7), identity), V(1, 2, 3));
    // Points multiply as row vectors: x = 1*0 + 10 = 10, y = 1*1 + 20 = 21, z = 0 + 5 = 5.
    Matrix rot = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 20, 5, 1};
    EXPECT_EQ(transform(V(1, 0, 0), rot), V(10, 21, 5));
}

TEST(ArcPoints, HalfCircleOfRadiusFive) {
    // 26 points make 25 steps of 7.2 degrees around (5,0). A positive bulge runs counterclockwise,
    // so point 13 lies at 180 + 93.6 = 273.6 degrees, below the chord.
    auto pts = arcPoints(V(0, 0, 0, 1), V(10, 0));
    ASSERT_EQ(pts.size(), 26u);
    EXPECT_NEAR(pts[13].x, 5.314, 1e-3);
    EXPECT_NEAR(pts[13].y, -4.990, 1e-3);
    for (const V& p : pts) {
        EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
        EXPECT_EQ(p.bulge, 0);
    }
    auto mirrored = arcPoints(V(0, 0, 0, -1), V(10, 0));
    EXPECT_NEAR(mirrored[13].y, 4.990, 1e-3);
}

TEST(ArcPoints, SegmentCountFollowsChordError) {
    // 352 steps at radius 1000 leave each chord about 0.00996 from the arc; 351 would exceed 0.01.
    // At radius 0.005 that tolerance is larger than the radius, so the step angle decides instead.
    EXPECT_EQ(arcPoints(V(0, 0, 0, 1), V(2000, 0)).size(), 353u);  // radius 1000
    EXPECT_EQ(arcPoints(V(0, 0, 0, 1), V(0.01, 0)).size(), 25u);    // radius 0.005: 7.5 degree steps
    // A very shallow real arc still gives at least three points.
    EXPECT_GE(arcPoints(V(0, 0, 0, 1e-9), V(10, 0)).size(), 3u);
    // A bulge that is not a number gives the fewest segments.
    EXPECT_EQ(arcPoints(V(0, 0, 0, std::nan("")), V(10, 0)).size(), 3u);
}

TEST(ArcPoints, StraightOrDegenerateKeepsEndpoints) {
    V a(1, 2, 3, 0), b(4, 5, 6, 0.3);
    auto straight = arcPoints(a, b);
    ASSERT_EQ(straight.size(), 2u);
    EXPECT_EQ(straight[0], a);
    EXPECT_EQ(straight[1], b);
    // The ends differ only in z, so the chord has no length in the plane and no arc can be built.
    // The start then keeps its bulge, unlike the points of an expanded arc.
    V c(1, 2, 0, 0.5);
    auto same = arcPoints(c, V(1, 2, 5));
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].bulge, 0.5);
}

TEST(ArcPoints, InterpolatesZ) {
    auto pts = arcPoints(V(0, 0, 0, 1), V(10, 0, -2));
    EXPECT_DOUBLE_EQ(pts.front().z, 0);
    EXPECT_DOUBLE_EQ(pts.back().z, -2);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(pts[i].z, -2.0 * i / (pts.size() - 1), 1e-12);
}
