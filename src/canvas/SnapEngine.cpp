// Snapping the pointer to characteristic points of the drawing, to the grid, or to the XY plane.
#include "canvas/SnapEngine.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "document/EditLimits.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Shape.h"
#include "document/Xml.h"

namespace qv {

namespace {

constexpr double bulgeLimit = 1'000'000;

// The values index the labels table and are stored in SnapCandidates::Point as a byte, so the
// order here and the order of the rows there have to change together.
enum Label : std::uint8_t { start, sketchPoint, listPoint, vertex, centre, quadrant, middle };

struct LabelInfo {
    std::string_view text;
    SnapKind kind;
};

constexpr std::array<LabelInfo, 7> labels = {{
    {"Początek", SnapKind::endpoint},
    {"Punkt szkicu", SnapKind::endpoint},
    {"Punkt", SnapKind::endpoint},
    {"Wierzchołek", SnapKind::endpoint},
    {"Środek", SnapKind::center},
    {"Kwadrant", SnapKind::quadrant},
    {"Środek odcinka / łuku", SnapKind::midpoint},
}};

// Only finite points on the XY plane inside the coordinate limit attract the pointer.
bool attracts(const V& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::fabs(q.x) < coordinateLimit &&
           std::fabs(q.y) < coordinateLimit && std::fabs(q.z) < coordinateLimit && std::fabs(q.z) < 1e-7;
}

bool usableBulge(double b) { return std::isfinite(b) && std::fabs(b) < bulgeLimit; }

// The middle of the segment from a to b along its arc when a carries a bulge (object coordinates).
V segmentMiddle(const V& a, const V& b) {
    // A nearly straight segment takes the plain chord middle, because the centre formula below
    // divides by the bulge.
    if (std::fabs(a.bulge) < 1e-12) return (a + b) * 0.5;
    const double beta = a.bulge;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The bulge is the tangent of a quarter of the arc's sweep, and k times the chord, turned a
    // quarter turn left, leads from the chord middle to the arc centre. From (0,0) to (2,0) with
    // bulge 1, k is 0, the centre is (1,0) and the radius 1.
    const double k = (1 - beta * beta) / (4 * beta);
    const double cx = (a.x + b.x) * 0.5 - dy * k;
    const double cy = (a.y + b.y) * 0.5 + dx * k;
    const double r = std::hypot(a.x - cx, a.y - cy);
    // Twice atan(beta) is half the sweep, so this turns from the start point to the middle of the
    // arc; the sign of the bulge gives the direction. In the example above the angle goes from π
    // to 3π/2, which gives the point (1,-1).
    const double phi = std::atan2(a.y - cy, a.x - cx) + 2 * std::atan(beta);
    return V(cx + r * std::cos(phi), cy + r * std::sin(phi), (a.z + b.z) / 2);
}

// Whether a polyline-kind object's points can be trusted: its pts elements match its vertices one for
// one and every stored and read bulge is a finite number below the limit.
bool readablePolyline(const Shape& shape, const std::vector<V>& vertices) {
    if (vertices.empty()) return false;
    const std::vector<xmlNode*> points = elements(child(shape.node(), "pts"));
    // An object without pts elements passes this check and is judged by its vertices alone.
    if (!points.empty() && points.size() != vertices.size()) return false;
    for (const xmlNode* point : points) {
        // A missing b attribute counts as a straight segment, while a text that is no number
        // rejects the whole polyline, not just its segment.
        const auto b = parseDouble(attr(point, "b").value_or("0"));
        if (!b || !usableBulge(*b)) return false;
    }
    for (const V& v : vertices)
        if (!usableBulge(v.bulge)) return false;
    return true;
}

}  // namespace

// Reaches the private candidate lists for the snap itself.
struct SnapEngineAccess {
    static const std::vector<SnapCandidates::Object>& objects(const SnapCandidates& c) { return c.objects_; }
    static const std::vector<SnapCandidates::Point>& points(const SnapCandidates& c) { return c.points_; }
};

SnapCandidates::SnapCandidates(const std::vector<Shape>& shapes) {
    for (const Shape& shape : shapes) {
        const auto m = matrix(shape.node());
        if (!m || !isAffine(*m)) continue;
        // This is the index the object gets if it is kept: it is appended only after its points,
        // and only when at least one was accepted. Every stored point therefore refers to an
        // existing entry.
        const auto object = static_cast<std::uint32_t>(objects_.size());
        const size_t firstPoint = points_.size();
        auto add = [&](const V& local, Label label, int rank) {
            const V q = transform(local, *m);
            // The test runs on transformed coordinates, so a shape lifted off the plane by its
            // matrix gives no candidates even when its local z is 0.
            if (attracts(q)) points_.push_back(Point{q.x, q.y, q.z, object, label, static_cast<std::int8_t>(rank)});
        };
        const std::string kind = shape.kind();
        if (kind == "circle") {
            const auto c = shape.center();
            const auto d = shape.diameter();
            if (c && d && std::isfinite(*d) && *d > 0) {
                add(*c, centre, 1);
                const double r = *d / 2;
                // The quadrant angles are local to the circle and come from its matrix instead of
                // being fixed. For the identity matrix a1 is 0 and a2 is π/2, which with their
                // opposites gives the four axis points.
                const double a1 = std::atan2((*m)[4], (*m)[0]);
                const double a2 = std::atan2((*m)[5], (*m)[1]);
                for (double a : {a1, a1 + std::numbers::pi, a2, a2 + std::numbers::pi})
                    add(V(c->x + r * std::cos(a), c->y + r * std::sin(a), c->z), quadrant, 2);
            }
        } else if (kind == "points") {
            for (const V& v : shape.vertices()) add(v, listPoint, 0);
        } else if (polylineKinds.count(kind)) {
            const std::vector<V> vs = shape.vertices();
            if (readablePolyline(shape, vs)) {
                for (const V& v : vs) add(v, vertex, 0);
                const size_t n = vs.size();
                if (n >= 2) {
                    // A closed outline has one more segment, from the last vertex back to the
                    // first, which the modulo below reaches: four vertices give four middles when
                    // closed and three when open.
                    const size_t segments = shape.closed() ? n : n - 1;
                    for (size_t i = 0; i < segments; ++i) add(segmentMiddle(vs[i], vs[(i + 1) % n]), middle, 3);
                }
            }
        }
        if (points_.size() > firstPoint) objects_.push_back(Object{shape.id(), shape.hidden()});
    }
}

namespace SnapEngine {

SnapResult snap(const ViewportCamera& camera, ViewPoint pointScreen, const std::vector<Shape>& shapes, double gridStep,
                bool gridEnabled, bool pointsEnabled, const std::vector<V>& additionalPoints, double radius,
                bool includeHidden, const std::set<std::string, std::less<>>& excludedIDs) {
    // Reading the objects is the costly part; without object snapping there is nothing to read.
    const SnapCandidates candidates = pointsEnabled ? SnapCandidates(shapes) : SnapCandidates();
    return snap(camera, pointScreen, candidates, gridStep, gridEnabled, pointsEnabled, additionalPoints, radius,
                includeHidden, excludedIDs);
}

SnapResult snap(const ViewportCamera& camera, ViewPoint p, const SnapCandidates& candidates, double gridStep,
                bool gridEnabled, bool pointsEnabled, const std::vector<V>& additionalPoints, double radius,
                bool includeHidden, const std::set<std::string, std::less<>>& excludedIDs) {
    const V world = camera.worldOnXY(p);
    const ViewportCamera::Projection projection = camera.projection();

    // The search starts with the radius as the distance to beat and the worst possible rank, so a
    // candidate exactly on the radius still wins. A NaN or negative radius becomes 0, which leaves
    // only points practically under the pointer.
    double bestDistance = std::isnan(radius) || radius < 0 ? 0 : radius;
    int bestRank = std::numeric_limits<int>::max();
    std::optional<V> bestPoint;
    Label bestLabel = start;
    std::optional<size_t> bestObject;

    auto consider = [&](double x, double y, double z, Label label, int rank, std::optional<size_t> object) {
        const ViewPoint s = projection.screen(V(x, y, z));
        // The distance is never below either offset: far candidates skip the square root.
        const double limit = bestDistance + 1e-9;
        if (std::fabs(s.x - p.x) > limit || std::fabs(s.y - p.y) > limit) return;
        const double d = std::hypot(s.x - p.x, s.y - p.y);
        // A clearly nearer candidate wins whatever its rank; within the tolerance only a strictly
        // lower rank replaces the best. With a midpoint (rank 3) held at distance 3, a vertex
        // (rank 0) also at 3 takes over, and a second such vertex does not.
        if (d < bestDistance - 1e-9 || (d <= bestDistance + 1e-9 && rank < bestRank)) {
            // The z is dropped here; attracts has already limited it to less than 1e-7, so the
            // result lies on the plane.
            bestPoint = V(x, y);
            bestLabel = label;
            bestObject = object;
            bestDistance = d;
            bestRank = rank;
        }
    };

    if (pointsEnabled && std::isfinite(p.x) && std::isfinite(p.y)) {
        for (size_t i = 0; i < additionalPoints.size(); ++i) {
            // Additional points are flattened to z 0 before the test, so their height never
            // excludes them. Rank -1 puts them ahead of every drawing point at the same distance.
            const V q(additionalPoints[i].x, additionalPoints[i].y);
            if (attracts(q)) consider(q.x, q.y, 0, i == 0 ? start : sketchPoint, -1, std::nullopt);
        }
        const auto& objects = SnapEngineAccess::objects(candidates);
        // The hidden and excluded tests are made once per object, so the id lookup is not repeated
        // for each of its points.
        std::vector<char> skipped(objects.size(), 0);
        for (size_t i = 0; i < objects.size(); ++i)
            skipped[i] = (objects[i].hidden && !includeHidden) || excludedIDs.count(objects[i].id) > 0;
        for (const auto& q : SnapEngineAccess::points(candidates))
            if (!skipped[q.object]) consider(q.x, q.y, q.z, static_cast<Label>(q.label), q.rank, q.object);
    }

    if (bestPoint) {
        const LabelInfo& info = labels[bestLabel];
        std::optional<std::string> id;
        if (bestObject) id = SnapEngineAccess::objects(candidates)[*bestObject].id;
        return SnapResult{*bestPoint, info.kind, std::string(info.text), id};
    }
    // The lower bound on the step keeps the division below away from zero. The world test fails
    // when the camera sees the plane edge-on, since worldOnXY then returns NaN.
    if (gridEnabled && std::isfinite(gridStep) && gridStep >= 1e-7 && gridStep < coordinateLimit &&
        std::isfinite(world.x) && std::isfinite(world.y)) {
        // std::round takes a tie away from zero.
        const double gx = gridStep * std::round(world.x / gridStep);
        // With a step of 5, a coordinate of 12.6 gives 2.52, rounds to 3 and lands on 15.
        const double gy = gridStep * std::round(world.y / gridStep);
        if (std::isfinite(gx) && std::isfinite(gy) && std::fabs(gx) < coordinateLimit && std::fabs(gy) < coordinateLimit)
            return SnapResult{V(gx, gy), SnapKind::grid, "Siatka", std::nullopt};
    }
    // The unsnapped point is passed on as worldOnXY gave it, so x and y can be NaN here and
    // callers have to expect that.
    return SnapResult{world, SnapKind::none, "", std::nullopt};
}

}  // namespace SnapEngine

}  // namespace qv
