// Sketch primitives: carrier intersections, conversion of objects, cut parameters, sub-curves and the
// write-back of pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <algorithm>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "sketch/SketchPrim.h"

namespace qv {
namespace {

constexpr double pi = std::numbers::pi;

// A whole circle is an arc that starts at angle 0 and sweeps 2π, so the same primitive serves for
// both.
SketchPrim circle(double x, double y, double r) { return SketchPrim::arc(V(x, y), r, 0, 2 * pi); }

// The carrier of a primitive is the endless line or whole circle it lies on. Intersections are
// sought there, without regard to where the primitive ends; callers that need real crossings must
// check the parameters themselves.
TEST(SketchPrimTest, CarrierIntersectionCases) {
    struct Case {
        const char* name;
        SketchPrim a, b;
        std::vector<V> expected;
    };
    // Touching cases expect one point, not the same point twice. For the crossing circles, centres
    // 6 apart put the shared chord at x = 3, and radius 5 then gives y = ±4.
    const Case cases[] = {
        {"concentric circles", circle(0, 0, 5), circle(0, 0, 3), {}},
        {"circles touching outside", circle(0, 0, 5), circle(8, 0, 3), {V(5, 0)}},
        {"circles crossing", circle(0, 0, 5), circle(6, 0, 5), {V(3, 4), V(3, -4)}},
        {"circles apart", circle(0, 0, 1), circle(5, 0, 1), {}},
        {"tangent line", SketchPrim::line(V(-10, 5), V(10, 5)), circle(0, 0, 5), {V(0, 5)}},
        {"secant line, either order", circle(0, 0, 5), SketchPrim::line(V(-10, 0), V(10, 0)), {V(-5, 0), V(5, 0)}},
        {"crossing lines", SketchPrim::line(V(0, 0), V(10, 10)), SketchPrim::line(V(0, 10), V(10, 0)), {V(5, 5)}},
        {"parallel lines", SketchPrim::line(V(0, 0), V(10, 0)), SketchPrim::line(V(0, 1), V(10, 1)), {}},
        {"lines meeting beyond their ends", SketchPrim::line(V(0, 0), V(1, 0)), SketchPrim::line(V(5, 1), V(5, 2)),
         {V(5, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<V> found = carrierIntersections(c.a, c.b);
        // The sizes must agree before the loop reads expected by index. Points are compared
        // position by position, so the order in which they are returned is tested too.
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(found[i].y, c.expected[i].y, 1e-9);
        }
    }
}

// The parameter is the angle from the start, measured along the sweep and divided by it: 0 at the
// start, 1 at the end. For the quarter arc, a point at 180° gives 180 / 90 = 2.
TEST(SketchPrimTest, ArcParameterCountsTheTurnInTheSweepDirection) {
    const SketchPrim ccw = SketchPrim::arc(V(0, 0), 10, 0, pi / 2);
    EXPECT_NEAR(ccw.param(V(0, 10)), 1, 1e-12);
    EXPECT_NEAR(ccw.param(V(-10, 0)), 2, 1e-12);  // off the arc: above 1
    // A negative sweep runs clockwise, and the angle is counted that way as well, so (0,-10) is
    // the end at 1 and the middle lies at -45°.
    const SketchPrim cw = SketchPrim::arc(V(0, 0), 10, 0, -pi / 2);
    EXPECT_NEAR(cw.param(V(0, -10)), 1, 1e-12);
    EXPECT_NEAR(cw.point(0.5).x, 10 * std::cos(pi / 4), 1e-12);
    EXPECT_NEAR(cw.point(0.5).y, -10 * std::sin(pi / 4), 1e-12);
    EXPECT_TRUE(circle(0, 0, 1).isFullCircle());
    EXPECT_FALSE(SketchPrim::line(V(0, 0), V(1, 0)).isFullCircle());
}

TEST(SketchPrimTest, ObjectsBecomePrimitives) {
    Project project = Project::blank();
    // A closed list repeating its first point gives one primitive per side.
    const std::string square = project.addPolyline({V(0, 0), V(10, 0), V(10, 10), V(0, 10), V(0, 0)}, true);
    // With only three stored points the repeat stays and the zero-length closing side is skipped.
    const std::string sliver = project.addPolyline({V(0, 0), V(10, 0), V(0, 0)}, true);
    // Both points coincide, so no side has any length and the object yields no primitives at all;
    // the result is then empty instead of a list with nothing in it.
    const std::string dot = project.addPolyline({V(1, 1), V(1, 1)}, false);
    EXPECT_EQ(sketchPrims(*project.shape(square))->prims.size(), 4u);
    // The sides run out to (10,0) and back. The closing side would go from (0,0) to (0,0) and have
    // no direction, so it must not become a third primitive.
    EXPECT_EQ(sketchPrims(*project.shape(sliver))->prims.size(), 2u);
    EXPECT_FALSE(sketchPrims(*project.shape(dot)).has_value());

    // A mirrored matrix turns every sweep round, so the arc still runs between the transformed ends.
    const std::string arc = project.addPolyline({V(10, 0, 0, std::tan(pi / 8)), V(0, 10)}, false);
    // A scale of -1 in x moves the start from (10,0) to (-10,0) and keeps the end at (0,10).
    // Between those ends the quarter now runs clockwise, so the sweep must be -90°; with the old
    // sign it would follow a different arc.
    project.affine({arc}, V(0, 0), 0, -1, 1);
    const auto mirrored = sketchPrims(*project.shape(arc));
    ASSERT_TRUE(mirrored.has_value());
    const SketchPrim& p = mirrored->prims.at(0);
    EXPECT_NEAR(p.sweep, -pi / 2, 1e-9);  // the stored bulge has ten digits
    EXPECT_NEAR(p.point(0).x, -10, 1e-9);
    EXPECT_NEAR(p.point(1).y, 10, 1e-9);
}

TEST(SketchPrimTest, RefusalsNameTheCommandAndTheKind) {
    Project project = Project::blank();
    const std::string circle = project.addCircle(V(0, 0), 10);
    // Doubling x alone turns the circle into an ellipse, which neither a line nor an arc can
    // describe, so the conversion gives nothing and the message has to say why.
    project.affine({circle}, V(0, 0), 0, 2, 1);
    const Shape* shape = project.shape(circle);
    EXPECT_FALSE(sketchPrims(*shape).has_value());
    EXPECT_EQ(unsupportedSketchMessage(*shape, "Utnij"),
              "Utnij: obiekt #" + circle +
                  " (okrąg) jest przeskalowany nierównomiernie (np. okrąg zamieniony w elipsę). Takiej geometrii "
                  "narzędzia szkicu nie zmieniają.");

    Project text(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                 R"(<text id="5"><mat m="Identity"/></text></objects></layer></layers></CADFile>)");
    // Text gets a different explanation from the stretched circle: here the kind of object is the
    // reason, not its matrix.
    EXPECT_EQ(unsupportedSketchMessage(*text.shape("5"), "Utnij"),
              "Utnij: obiekt #5 to tekst — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.");
}

TEST(SketchPrimTest, CutParametersFindOwnCrossingsAndNeverReportTheEnd) {
    Project project = Project::blank();
    // A bow tie crosses itself once, between segments 0 and 2; neighbours meeting at vertices do not count.
    const std::string bow = project.addPolyline({V(0, 0), V(10, 10), V(10, 0), V(0, 10)}, false);
    const auto prims = sketchPrims(*project.shape(bow))->prims;
    // A cut is the index of the primitive plus the parameter along it. The crossing at (5,5) is
    // halfway along segments 0 and 2, so the one point is reported twice, as 0.5 and 2.5.
    const std::vector<double> cuts = cutParameters(project, bow, prims, false);
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_NEAR(cuts[0], 0.5, 1e-12);
    EXPECT_NEAR(cuts[1], 2.5, 1e-12);

    // A line through the closing corner of a closed square reports it as 0, not 4.
    const std::string square = project.addRect(V(100, 0), 10, 10);
    // The line passes through (100,0), which is both the end of side 3 and the start of side 0.
    // Those would be 4 and 0, two names for one place, and must come out as a single cut.
    project.addPolyline({V(95, -5), V(105, 5)}, false);
    const auto squarePrims = sketchPrims(*project.shape(square))->prims;
    const std::vector<double> squareCuts = cutParameters(project, square, squarePrims, true);
    ASSERT_EQ(squareCuts.size(), 1u);
    EXPECT_EQ(squareCuts[0], 0);
}

TEST(SketchPrimTest, CutParametersMatchAPlainSearchOverEveryPair) {
    // Random lines, circles and a long closed zigzag; the position look-up must find exactly what trying
    // every pair of primitives finds.
    Project project = Project::blank();
    // The fixed seed gives the same drawing on each run with a given standard library, so a
    // failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    for (int i = 0; i < 60; ++i)
        project.addPolyline({V(coordinate(random), coordinate(random)), V(coordinate(random), coordinate(random))}, false);
    for (int i = 0; i < 20; ++i) project.addCircle(V(coordinate(random), coordinate(random)), 1 + (i % 7) * 4);
    std::vector<V> zigzag;
    // The x values rise evenly from -50 to 49.5 while y stays within ±10. Every fifth side is an
    // arc, so both kinds of primitive are cut, and closing the list adds one long side back across
    // the whole zigzag.
    for (int i = 0; i < 200; ++i) zigzag.emplace_back(-50 + i * 0.5, coordinate(random) * 0.2, 0, i % 5 == 0 ? 0.3 : 0);
    const std::string target = project.addPolyline(zigzag, true);

    const auto prims = sketchPrims(*project.shape(target))->prims;
    // Signed, because the index differences below can be negative.
    const long n = static_cast<long>(prims.size());
    std::vector<SketchPrim> others;
    for (const Shape& shape : project.shapes())
        if (shape.id() != target) {
            const auto found = sketchPrims(shape);
            others.insert(others.end(), found->prims.begin(), found->prims.end());
        }
    std::vector<double> plain;
    for (long k = 0; k < n; ++k) {
        std::vector<std::pair<SketchPrim, long>> cutters;
        for (const SketchPrim& p : others) cutters.emplace_back(p, -1);
        for (long j = 0; j < n; ++j)
            if (std::labs(j - k) > 1 && std::labs(j - k) != n - 1) cutters.emplace_back(prims[static_cast<size_t>(j)], j);
        const SketchPrim& P = prims[static_cast<size_t>(k)];
        for (const auto& [Q, own] : cutters)
            for (const V& X : carrierIntersections(P, Q)) {
                const double v = P.param(X), u = Q.param(X);
                // The carriers may cross far from the pieces themselves, so the point has to lie
                // on both primitives.
                if (!onPrim(P, v) || !onPrim(Q, u)) continue;
                // A parameter slightly outside 0 to 1 may pass the test above, so the distance to
                // the nearest real point of each primitive is checked as well.
                if ((P.point(std::clamp(v, 0.0, 1.0)) - X).length() > 1e-6) continue;
                if ((Q.point(std::clamp(u, 0.0, 1.0)) - X).length() > 1e-6) continue;
                // A parameter just past an end is pulled to the vertex. On side 3, 0.25 gives
                // 3.25, a hair below 0 gives 3 and a hair above 1 gives 4.
                double cut = v < 0 ? k : v >= 1 ? k + 1 : k + v;
                // On a closed contour n is the starting vertex again, so it is written as 0. This
                // has to happen before the sort, or the same corner would stand at both ends of
                // the list.
                if (cut >= n - 1e-9) cut = 0;
                plain.push_back(cut);
            }
    }
    std::sort(plain.begin(), plain.end());
    std::vector<double> expected;
    for (double c : plain)
        if (expected.empty() || c - expected.back() > 1e-7) expected.push_back(c);
    const std::vector<double> found = cutParameters(project, target, prims, true);
    // Guards against a drawing with hardly any crossings, where two empty lists would agree and
    // prove nothing.
    EXPECT_GT(found.size(), 20u);
    // Compared without a tolerance, so the look-up must compute each cut exactly as the plain
    // search does, not merely find the same places.
    EXPECT_EQ(found, expected);
}

TEST(SketchPrimTest, SubCurveRunsOnAcrossTheStartOfAClosedList) {
    const std::vector<SketchPrim> rect = {SketchPrim::line(V(0, 0), V(20, 0)), SketchPrim::line(V(20, 0), V(20, 10)),
                                          SketchPrim::line(V(20, 10), V(0, 10)), SketchPrim::line(V(0, 10), V(0, 0))};
    // The list has four sides, so a parameter above 4 is on the second time round. 2.75 is three
    // quarters along the side from (20,10) to (0,10), at x = 5; 6.25 is a quarter along that same
    // side, at x = 15. The vertices at 3, 4, 5 and 6 lie between.
    const std::vector<V> piece = subCurve(rect, 2.75, 6.25);
    const std::vector<V> expected = {V(5, 10), V(0, 10), V(0, 0), V(20, 0), V(20, 10), V(15, 10)};
    ASSERT_EQ(piece.size(), expected.size());
    for (size_t i = 0; i < piece.size(); ++i) {
        EXPECT_NEAR(piece[i].x, expected[i].x, 1e-12);
        EXPECT_NEAR(piece[i].y, expected[i].y, 1e-12);
    }
    // A range of no length gives one point, which is not a curve, so callers must be ready for
    // fewer than two vertices.
    EXPECT_EQ(subCurve(rect, 1.5, 1.5).size(), 1u);

    // A part of an arc carries the bulge of its own sweep.
    const std::vector<V> quarter = subCurve({SketchPrim::arc(V(0, 0), 10, 0, pi)}, 0, 0.5);
    ASSERT_EQ(quarter.size(), 2u);
    // Half of a 180° arc sweeps 90°, so the bulge is tan(90° / 4), not that of the whole arc.
    EXPECT_NEAR(quarter[0].bulge, std::tan(pi / 8), 1e-12);
    EXPECT_NEAR(quarter[1].x, 0, 1e-12);
}

TEST(SketchPrimTest, NearestParameterSnapsPastArcEndsToTheNearerEnd) {
    const std::vector<SketchPrim> prims = {SketchPrim::arc(V(0, 0), 10, 0, pi / 2)};
    EXPECT_EQ(nearestParameter(prims, V(-1, 10)), 1);
    // This point is about 5.7° before the start. Counted along the sweep that is some 354°, far
    // above 1, so clamping the parameter would choose the end; the nearer end is the start.
    EXPECT_EQ(nearestParameter(prims, V(10, -1)), 0);
    // With no primitives there is nothing to be near, and the answer is 0.
    EXPECT_EQ(nearestParameter({}, V(3, 3)), 0);
}

TEST(SketchPrimTest, ReplaceWithPolylinesKeepsThePlaceAndTakesFreeIDs) {
    Project project(R"(<?xml version="1.0" encoding="utf-8"?><CADFile><layers><layer name="a"><objects>)"
                    R"(<pline id="1" Closed="false"><pts><p>0,0,0</p><p>1,0,0</p></pts></pline>)"
                    R"(<pline id="2" Closed="false"><pts><p>0,1,0</p><p>1,1,0</p></pts></pline>)"
                    R"(<pline id="5" Closed="false"><pts><p>0,2,0</p><p>1,2,0</p></pts></pline>)"
                    R"(</objects></layer></layers></CADFile>)");
    // The first piece keeps the id of the object it replaces. The second takes 3, the free number
    // between 2 and 5, and not one above the highest.
    const std::vector<std::string> ids = replaceWithPolylines(
        project, *project.shape("2"), {{V(0, 1, 0, 0.5), V(0.5, 1)}, {V(0.5, 1), V(1, 1)}});
    EXPECT_EQ(ids, (std::vector<std::string>{"2", "3"}));
    // Piece 2 stays in its place in the drawing order, while the new piece 3 goes to the end of
    // the list.
    EXPECT_EQ(project.shapeIDs(), (std::vector<std::string>{"1", "2", "5", "3"}));
    const std::string written = serializeElement(project.shape("2")->node());
    // The arc's bulge is written as b on the vertex that starts it, and a bulge of zero is left
    // out.
    EXPECT_EQ(written, R"(<pline id="2" Closed="false"><mat m="Identity"/><pts><p b="0.5">0,1,0</p><p>0.5,1,0</p></pts></pline>)");

    // Taken before both refusals: a piece with one point and a list with no pieces must each fail
    // before anything in the document is touched.
    const std::string before = project.data();
    EXPECT_EQ(test::thrownMessage([&] { replaceWithPolylines(project, *project.shape("1"), {{V(0, 0)}}); }),
              "Wynik operacji jest pusty.");
    EXPECT_EQ(test::thrownMessage([&] { replaceWithPolylines(project, *project.shape("1"), {}); }),
              "Wynik operacji jest pusty.");
    EXPECT_EQ(project.data(), before);
}

TEST(SketchPrimTest, SavedTabPositionsBlockEditing) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    xmlNode* tabs = ensure(ensure(ensure(ensure(ensure(project.root(), "parts"), "part"), "machineops"), "mop"), "Tabs");
    put(ensure(tabs, "tab"), "ParentEntityID", rect);
    project.setChanged(true);
    // The tab was added directly to the tree, so the project is reloaded before it is asked
    // whether the contour may be edited.
    project.reload();
    EXPECT_EQ(test::thrownMessage([&] { requireEditable(project, rect); }),
              "Kontur #" + rect + " ma zapisane pozycje mostków. Najpierw je wyczyść.");
    // An id that names no object is refused too, so callers may rely on the object being there
    // once this returns.
    EXPECT_EQ(test::thrownMessage([&] { requireEditable(project, "77"); }), "Brak obiektu.");
}

}  // namespace
}  // namespace qv
