// Snapping to vertices, midpoints of segments and arcs, circle centres and quadrants, additional points,
// the grid and the plain pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas/SnapEngine.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {
namespace {

// A 20 × 10 rectangle from (10, 10) as a closed polyline and a circle of diameter 20 at (100, 100), seen
// from the top at 10 view points per mm.
struct SnapFixture : ::testing::Test {
    // The project comes first because the initialisers of the two ids below add their shapes to
    // it.
    Project project = Project::blank();
    std::string rect = project.addPolyline({V(10, 10), V(30, 10), V(30, 20), V(10, 20)}, true);
    std::string circle = project.addCircle(V(100, 100), 20);
    // Without any turn and with its origin at zero, this camera puts the drawing point (x, y) at
    // the view point (10x, 10y), so 0.1 mm off is one point off.
    ViewportCamera camera{10, {0, 0}, V(0, 0, 0), 0, 0};

    SnapResult at(double x, double y, bool grid = true, bool points = true, std::vector<V> extra = {},
                  double radius = SnapEngine::defaultRadius) {
        // The position is given in the drawing and converted to the view, where the radius
        // applies; the 1 is the grid step.
        return SnapEngine::snap(camera, camera.screen(V(x, y)), project.shapes(), 1, grid, points, extra, radius);
    }
    // The node belongs to the project's own tree. Changing it takes effect on the shapes after
    // project.reload(), so tests edit first and reload before they snap.
    xmlNode* firstPoint(const std::string& id) { return elements(child(project.shape(id)->node(), "pts")).front(); }
};

void expectSnap(const SnapResult& result, SnapKind kind, double x, double y, const char* label) {
    EXPECT_EQ(result.kind, kind);
    EXPECT_NEAR(result.point.x, x, 1e-9);
    EXPECT_NEAR(result.point.y, y, 1e-9);
    EXPECT_EQ(result.point.z, 0);
    EXPECT_EQ(result.label, label);
}

TEST_F(SnapFixture, ObjectPointsWinOverNearerGridNodes) {
    const struct {
        double x, y;
        SnapKind kind;
        double sx, sy;
        const char* label;
        bool fromObject;
    } cases[] = {
        {10.6, 10.4, SnapKind::endpoint, 10, 10, "Wierzchołek", true},  // 7.2 points away, grid node (11, 10) nearer
        {20.2, 10.1, SnapKind::midpoint, 20, 10, "Środek odcinka / łuku", true},
        {100.2, 100.1, SnapKind::center, 100, 100, "Środek", true},
        {110.3, 100.2, SnapKind::quadrant, 110, 100, "Kwadrant", true},
        {55.3, 58.8, SnapKind::grid, 55, 59, "Siatka", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const SnapResult result = at(c.x, c.y);
        expectSnap(result, c.kind, c.sx, c.sy, c.label);
        // A shape id comes only with a point of an object; a grid node has none.
        EXPECT_EQ(result.shapeID.has_value(), c.fromObject);
    }
    EXPECT_EQ(at(10.6, 10.4).shapeID, rect);
    EXPECT_EQ(at(100.2, 100.1).shapeID, circle);
}

TEST_F(SnapFixture, SwitchesDecideBetweenObjectsGridAndPointer) {
    const SnapResult none = at(55.3, 58.8, false, false);
    EXPECT_EQ(none.kind, SnapKind::none);
    EXPECT_EQ(none.label, "");
    EXPECT_DOUBLE_EQ(none.point.x, 55.3);
    EXPECT_DOUBLE_EQ(none.point.y, 58.8);
    expectSnap(at(10.2, 10.1, false, true), SnapKind::endpoint, 10, 10, "Wierzchołek");
    // With object points off, the vertex 7.2 points away is ignored and the coordinates round to
    // the node (11, 10).
    expectSnap(at(10.6, 10.4, true, false), SnapKind::grid, 11, 10, "Siatka");
}

TEST_F(SnapFixture, AdditionalPointsComeFirstWithoutObject) {
    const SnapResult first = at(50.2, 50.1, true, true, {V(50, 50), V(60, 60)});
    // The first additional point is labelled as the start and the later ones as sketch points, so
    // their order in the list matters.
    expectSnap(first, SnapKind::endpoint, 50, 50, "Początek");
    EXPECT_FALSE(first.shapeID);
    expectSnap(at(60.1, 60, true, true, {V(50, 50), V(60, 60)}), SnapKind::endpoint, 60, 60, "Punkt szkicu");
    // An additional point on a vertex wins the tie by its rank.
    const SnapResult tie = at(10.2, 10.1, false, true, {V(10, 10)});
    EXPECT_EQ(tie.label, "Początek");
    EXPECT_FALSE(tie.shapeID);
}

TEST_F(SnapFixture, HiddenAndExcludedObjectsDoNotAttract) {
    setAttr(project.shape(rect)->layer(), "visible", "false");
    project.reload();
    EXPECT_EQ(at(10.1, 10.1, false).kind, SnapKind::none);
    const auto shown = SnapEngine::snap(camera, camera.screen(V(10.1, 10.1)), project.shapes(), 1, false, true, {},
                                        SnapEngine::defaultRadius, true);
    EXPECT_EQ(shown.shapeID, rect);
    // The last list excludes objects by id, and it wins even though the argument before it lets
    // hidden ones in.
    const auto excluded = SnapEngine::snap(camera, camera.screen(V(10.1, 10.1)), project.shapes(), 1, false, true, {},
                                           SnapEngine::defaultRadius, true, {rect});
    EXPECT_EQ(excluded.kind, SnapKind::none);
}

TEST_F(SnapFixture, MatrixMovesCandidatesAndArcMiddleLiesOnTheArc) {
    setMatrix(project.shape(rect)->node(), *parseMatrix("1 0 0 0 0 1 0 0 0 0 1 0 50 -15 0 1"));
    project.reload();
    expectSnap(at(60.2, -4.9, false), SnapKind::endpoint, 60, -5, "Wierzchołek");
    setAttr(firstPoint(rect), "b", "1");  // half circle from (10, 10) to (30, 10), below the chord
    project.reload();
    // A bulge of 1 is a half circle: the chord of 20 gives radius 10, so the arc's middle is (20,
    // 0), moved by the matrix to (70, -15). The middle of the chord would be (70, -5).
    expectSnap(at(70.1, -14.9, false), SnapKind::midpoint, 70, -15, "Środek odcinka / łuku");
}

TEST_F(SnapFixture, QuadrantsAreTheWorldExtremesOfAnEllipse) {
    Project other = Project::blank();
    const std::string id = other.addCircle(V(0, 0), 20);
    const double r2 = std::numbers::sqrt2;
    setMatrix(other.shape(id)->node(), Matrix{r2, r2, 0, 0, -r2 / 2, r2 / 2, 0, 0, 0, 0, 1, 0, 200, 200, 0, 1});
    other.reload();
    // The matrix gives x = √2·x - (√2/2)·y + 200, which is greatest on the circle at this angle:
    // 200 + 10·√2.5 = 215.811. The circle's own point (10, 0) would reach just 214.142.
    const double a = std::atan2(-r2 / 2, r2);
    const V local(10 * std::cos(a), 10 * std::sin(a));
    const V world = transform(local, *matrix(other.shape(id)->node()));
    const SnapResult result =
        SnapEngine::snap(camera, camera.screen(V(world.x + 0.1, world.y)), other.shapes(), 1, false, true);
    EXPECT_EQ(result.kind, SnapKind::quadrant);
    EXPECT_NEAR(result.point.x, 215.81138830084188, 1e-8);
}

TEST_F(SnapFixture, TurnedViewSnapsToTheExactWorldVertex) {
    camera.yaw = 0.6;
    camera.pitch = 0.4;
    const ViewPoint p = camera.screen(V(30, 20));
    const SnapResult result =
        SnapEngine::snap(camera, ViewPoint{p.x + 2, p.y - 1}, project.shapes(), 1, true, true);
    // The pointer is about 2.2 points off, yet the result is the vertex's own coordinates, not a
    // point calculated back from the turned view.
    expectSnap(result, SnapKind::endpoint, 30, 20, "Wierzchołek");
}

TEST_F(SnapFixture, MalformedBulgeDropsTheWholeObject) {
    for (const char* bad : {"foo", "inf", "1e6"}) {
        SCOPED_TRACE(bad);
        setAttr(firstPoint(rect), "b", bad);
        project.reload();
        EXPECT_EQ(at(10.1, 10.1, false).kind, SnapKind::none);
        // (20.1, 10) is beside the middle of the bottom side; with the vertex gone as well, no
        // part of the object is left to snap to.
        EXPECT_EQ(at(20.1, 10, false).kind, SnapKind::none);
    }
    setAttr(firstPoint(rect), "b", "0");
    project.reload();
    EXPECT_EQ(at(10.1, 10.1, false).kind, SnapKind::endpoint);
}

TEST_F(SnapFixture, SnappingLeavesTheDocumentAsItWas) {
    // The flag is cleared first, so the final check shows only what snapping itself does.
    project.setChanged(false);
    const std::string before = project.data();
    for (double x : {10.6, 20.2, 100.2, 110.3, 55.3}) at(x, x);
    EXPECT_EQ(project.data(), before);
    EXPECT_FALSE(project.changed());
}

TEST_F(SnapFixture, NegativeRadiusTakesOnlyExactHits) {
    // The radius acts as 0 here: 0.01 mm is 0.1 view points and already too far, while a distance
    // of exactly 0 still counts.
    EXPECT_EQ(at(10.01, 10, false, true, {}, -5).kind, SnapKind::none);
    expectSnap(at(10, 10, false, true, {}, -5), SnapKind::endpoint, 10, 10, "Wierzchołek");
    EXPECT_EQ(at(10.01, 10, false, true, {}, std::nan("")).kind, SnapKind::none);
}

TEST_F(SnapFixture, PointsOffThePlaneOrBeyondTheLimitDoNotAttract) {
    // The last row of the matrix lifts the rectangle to z = 1, off the drawing plane.
    setMatrix(project.shape(rect)->node(), *parseMatrix("1 0 0 0 0 1 0 0 0 0 1 0 0 0 1 1"));
    project.reload();
    EXPECT_EQ(at(10.1, 10.1, false).kind, SnapKind::none);
    const SnapResult far = at(1e7, 0, false, true, {V(1e7, 0)});
    EXPECT_EQ(far.kind, SnapKind::none);
}

TEST_F(SnapFixture, GridTiesGoAwayFromZeroAndEdgeOnViewsGiveNoPoint) {
    // Halves round away from zero, so -2.5 becomes -3 and 2.5 becomes 3; rounding to even would
    // give -2 and 2.
    EXPECT_DOUBLE_EQ(at(-2.5, 2.5, true, false).point.x, -3);
    EXPECT_DOUBLE_EQ(at(-2.5, 2.5, true, false).point.y, 3);
    camera.pitch = -std::numbers::pi / 2;
    const SnapResult edgeOn = at(10, 10, true, false);
    // Seen edge-on, the plane is a line and the pointer fixes no point on it. The result then
    // holds NaN, so the coordinates are of no use to a caller.
    EXPECT_EQ(edgeOn.kind, SnapKind::none);
    EXPECT_TRUE(std::isnan(edgeOn.point.x));
}

TEST_F(SnapFixture, CachedCandidatesGiveTheSameSnaps) {
    const SnapCandidates candidates(project.shapes());
    for (double x : {10.6, 20.2, 100.2, 110.3, 55.3}) {
        // The slanted line passes both kinds of target: 110.3 gives y = 100.27, about 4 points
        // from the circle's quadrant, and 55.3 gives 50.77, far from both objects.
        const ViewPoint p = camera.screen(V(x, x * 0.9 + 1));
        const SnapResult direct = SnapEngine::snap(camera, p, project.shapes(), 1, true, true);
        const SnapResult cached = SnapEngine::snap(camera, p, candidates, 1, true, true);
        EXPECT_EQ(direct.point, cached.point);
        EXPECT_EQ(direct.label, cached.label);
        EXPECT_EQ(direct.shapeID, cached.shapeID);
    }
}

}  // namespace
}  // namespace qv
