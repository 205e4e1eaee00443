// Decoding CamBam arcs, splines and regions.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/Xml.h"

using namespace qv;

namespace {

// Writes small CamBam elements as XML text, parses them and checks the geometry that the decoders
// return. Arcs become vertices with bulges, splines become sampled points, regions become loops
// and text objects become a struct. The helpers pass attribute and element text on unchecked, so
// the same ones serve good and malformed input. Malformed arcs and splines must give an empty
// list. The parsed document owns its nodes, so it has to stay alive until the decoder returns.
std::vector<V> arc(const std::string& attributes) {
    auto doc = parseXml("<arc " + attributes + "/>");
    return camBamArcVertices(xmlDocGetRootElement(doc.get()));
}

// Without weights the element is still written, only empty, so the decoder sees a list of length 0
// and not a missing one.
std::string spline(const std::string& deg, const std::vector<std::string>& knots, const std::vector<std::string>& ctrl,
                   const std::vector<std::string>& weights = {}) {
    std::string xml = "<spline deg=\"" + deg + "\"><knots>";
    for (const auto& k : knots) xml += "<k>" + k + "</k>";
    xml += "</knots><ctrl>";
    for (const auto& p : ctrl) xml += "<p>" + p + "</p>";
    xml += "</ctrl><weights>";
    for (const auto& w : weights) xml += "<w>" + w + "</w>";
    return xml + "</weights></spline>";
}

std::vector<V> splinePoints(const std::string& xml) {
    auto doc = parseXml(xml);
    return camBamSplinePoints(xmlDocGetRootElement(doc.get()));
}

// Three control points of degree 2 need 3 + 2 + 1 = 6 knots. Repeating each end three times makes
// the curve start and end on its outer control points, with one span between.
const std::vector<std::string> kQuadKnots = {"0", "0", "0", "1", "1", "1"};
const std::vector<std::string> kQuadCtrl = {"30,0,0", "40,20,0", "50,0,0"};

}  // namespace

TEST(CamBamArc, QuarterArcBothDirections) {
    auto ccw = arc(R"(p="0,0,0" r="10" s="0" w="90")");
    ASSERT_EQ(ccw.size(), 2u);
    // A bulge is the tangent of a quarter of the sweep: tan(90° / 4) = 0.41421356. It belongs to
    // the segment that starts at the vertex, so the last vertex has 0.
    EXPECT_EQ(ccw[0], V(10, 0, 0, 0.41421356237309503));
    EXPECT_NEAR(ccw[1].x, 0, 1e-12);
    EXPECT_NEAR(ccw[1].y, 10, 1e-12);
    EXPECT_EQ(ccw[1].bulge, 0);
    auto pts = arcPoints(ccw[0], ccw[1]);
    for (const V& p : pts) EXPECT_NEAR(p.length(), 10, 1e-9);

    auto cw = arc(R"(p="0,0,0" r="10" s="0" w="-90")");
    ASSERT_EQ(cw.size(), 2u);
    // A negative sweep runs clockwise, which flips the sign of the bulge and ends the arc at (0,
    // -10).
    EXPECT_DOUBLE_EQ(cw[0].bulge, -0.41421356237309503);
    EXPECT_NEAR(cw[1].y, -10, 1e-12);
}

TEST(CamBamArc, FullCircleAndCentreZ) {
    auto full = arc(R"(p="1,2,3" r="5" s="0" w="360")");
    // One bulge cannot describe a full circle, because its start and end coincide. It is split
    // into two halves of bulge tan(180° / 4) = 1, with the middle vertex opposite the start at x =
    // 1 - 5 = -4.
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(full[0].bulge, 1);
    EXPECT_EQ(full[1].bulge, 1);
    EXPECT_EQ(full[2].bulge, 0);
    EXPECT_NEAR(full[1].x, -4, 1e-12);
    EXPECT_EQ(full[0].z, 3);
    // This sweep is 5e-10 degrees short of a full turn and must count as one; a single arc would
    // have its ends practically on top of each other.
    auto back = arc(R"(p="0,0" r="5" s="0" w="-359.9999999995")");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].bulge, -1);
}

// A sweep of 1e-10 counts as zero, and the number parser does not accept the leading space in "
// 1". The others lack a positive radius, a centre or a sweep.
TEST(CamBamArc, MalformedGivesNothing) {
    for (const char* a : {R"(p="0,0" r="0" s="0" w="90")", R"(p="0,0" r="-1" s="0" w="90")",
                          R"(p="0,0" r="1" s="0" w="0")", R"(p="0,0" r="1" s="0" w="1e-10")",
                          R"(r="1" s="0" w="90")", R"(p="0,0" r=" 1" s="0" w="90")", R"(p="0,0" r="1" s="0")"})
        EXPECT_TRUE(arc(a).empty()) << a;
}

TEST(CamBamSpline, QuadraticSamples) {
    auto pts = splinePoints(spline("2", kQuadKnots, kQuadCtrl, {"1", "1", "1"}));
    // One span gives 16 steps and so 17 points. Index 8 is the middle, where the control points
    // weigh 1/4, 1/2 and 1/4: x = 7.5 + 20 + 12.5 = 40 and y = 20 / 2 = 10.
    ASSERT_EQ(pts.size(), 17u);
    EXPECT_EQ(pts[0], V(30, 0));
    EXPECT_EQ(pts[8], V(40, 10));
    EXPECT_NEAR(pts[16].x, 50, 1e-6);
    EXPECT_NEAR(pts[16].y, 0, 1e-6);
}

TEST(CamBamSpline, WeightsAndRepeatedKnots) {
    // A weights list of the wrong length means unit weights.
    EXPECT_EQ(splinePoints(spline("2", kQuadKnots, kQuadCtrl, {"5", "1"})),
              splinePoints(spline("2", kQuadKnots, kQuadCtrl)));
    // A heavier middle weight pulls the curve towards its control point.
    auto heavy = splinePoints(spline("2", kQuadKnots, kQuadCtrl, {"1", "3", "1"}));
    // With weight 3 the middle height becomes (0.5 * 3 * 20) / (0.25 + 1.5 + 0.25) = 15, against
    // 10 for unit weights.
    EXPECT_GT(heavy[8].y, 10);
    // Repeated interior knots add no breakpoints: two spans, 33 samples.
    auto twoSpans = splinePoints(spline("2", {"0", "0", "0", "1", "1", "2", "2", "2"},
                                        {"0,0", "1,1", "2,0", "3,1", "4,0"}));
    // The distinct knots 0, 1 and 2 bound two spans, and the point where they meet is counted
    // once: 2 * 16 + 1 = 33.
    EXPECT_EQ(twoSpans.size(), 33u);
}

TEST(CamBamSpline, MalformedGivesNothing) {
    EXPECT_TRUE(splinePoints(spline("2", kQuadKnots, kQuadCtrl, {"1", "0", "1"})).empty());
    EXPECT_TRUE(splinePoints(spline("2", {"0", "0", "1", "1", "1"}, kQuadCtrl)).empty());
    EXPECT_TRUE(splinePoints(spline("0", kQuadKnots, kQuadCtrl)).empty());
    EXPECT_TRUE(splinePoints(spline("11", kQuadKnots, kQuadCtrl)).empty());
    // The knot count fits, 3 + 3 + 1 = 7, but degree 3 needs at least four control points and
    // there are only three.
    EXPECT_TRUE(splinePoints(spline("3", {"0", "0", "0", "0", "1", "1", "1"}, kQuadCtrl)).empty());
    EXPECT_TRUE(splinePoints(spline("", kQuadKnots, kQuadCtrl)).empty());
    // All knots are equal, so there is no span to sample.
    EXPECT_TRUE(splinePoints(spline("2", {"0", "0", "0", "0", "0", "0"}, kQuadCtrl)).empty());
}

TEST(CamBamRegion, LoopsWithCurveMatrices) {
    const char* xml = R"(<entity><mat m="1 0 0 0 0 1 0 0 0 0 1 0 100 100 0 1"/>
      <OuterCurve Closed="true"><mat m="1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1"/>
        <pts><p>0,0</p><p b="0.5">10,<!-- split -->0</p><p>bad</p><p>10,10</p></pts></OuterCurve>
      <HoleCurves><Polyline><pts/></Polyline><Polyline><pts><p>2,2</p><p>3,2</p><p>3,3</p></pts></Polyline></HoleCurves>
    </entity>)";
    auto doc = parseXml(xml);
    auto loops = camBamRegionLoops(xmlDocGetRootElement(doc.get()));
    // The hole without points is dropped, which leaves the outer curve and one hole.
    ASSERT_EQ(loops.size(), 2u);
    ASSERT_EQ(loops[0].size(), 3u);
    // Only the curve's own matrix, a shift by 5 in x, is applied. The entity's shift by 100 is
    // left to the caller. The unreadable point is skipped, and the XML comment inside "10,0" does
    // not break the number.
    EXPECT_EQ(loops[0][0], V(5, 0));
    EXPECT_EQ(loops[0][1], V(15, 0, 0, 0.5));
    EXPECT_EQ(loops[1][0], V(2, 2));

    auto noOuter = parseXml("<entity><HoleCurves/></entity>");
    EXPECT_TRUE(camBamRegionLoops(xmlDocGetRootElement(noOuter.get())).empty());
    auto emptyOuter = parseXml("<entity><OuterCurve/></entity>");
    auto onlyEmpty = camBamRegionLoops(xmlDocGetRootElement(emptyOuter.get()));
    // An outer curve without points still yields an empty loop, unlike an empty hole, so the first
    // loop is the outer one.
    ASSERT_EQ(onlyEmpty.size(), 1u);
    EXPECT_TRUE(onlyEmpty[0].empty());
}

// Text is trimmed at both ends and "\r\n" becomes "\n", while inner line breaks stay. The
// alignment is split at the comma into horizontal and vertical, each trimmed, and a negative
// height is passed on as it is.
TEST(CamBamText, ReadsStringFontHeightPointAndAlignment) {
    const struct {
        std::string xml;
        std::optional<CamBamText> expected;
    } cases[] = {
        // The string sits between the element's children; the layout white space around it is not text.
        {"<text Height=\"8\" Font=\"Arial\" align=\"center,center\" p1=\"113,6,0.0\" id=\"2\">A<Tag>{}</Tag>\n  "
         "<mat m=\"Identity\"/>\n</text>",
         CamBamText{"A", "Arial", 8, V(113, 6), "center", "center"}},
        {"<text Height=\"2.5\" p1=\"1,2\">\r\n Zeile 1\r\nZeile 2 </text>",
         CamBamText{"Zeile 1\nZeile 2", "", 2.5, V(1, 2), "", ""}},
        {"<text Height=\"-3\" Font=\"Helvetica\" align=\" right , top\" p1=\"0,0,0\">x</text>",
         CamBamText{"x", "Helvetica", -3, V(0, 0), "right", "top"}},
        {"<text Height=\"8\">A</text>", std::nullopt},              // no insertion point
        {"<text Height=\"wide\" p1=\"0,0\">A</text>", std::nullopt}, // unreadable height
        {"<pline Height=\"8\" p1=\"0,0\">A</pline>", std::nullopt},  // not a text object
    };
    for (const auto& c : cases) {
        auto doc = parseXml(c.xml);
        const std::optional<CamBamText> got = camBamText(xmlDocGetRootElement(doc.get()));
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.xml;
        if (!got) continue;
        EXPECT_EQ(got->text, c.expected->text) << c.xml;
        EXPECT_EQ(got->font, c.expected->font) << c.xml;
        EXPECT_EQ(got->height, c.expected->height) << c.xml;
        EXPECT_EQ(got->origin, c.expected->origin) << c.xml;
        EXPECT_EQ(got->horizontal, c.expected->horizontal) << c.xml;
        EXPECT_EQ(got->vertical, c.expected->vertical) << c.xml;
    }
}
