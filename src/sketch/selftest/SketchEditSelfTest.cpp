// Self-test suite of the sketch edits: trimming lines, circles and closed contours, extending lines and
// arcs, mirroring, and trimming plus joining into one contour with an arc.
#include "sketch/selftest/SketchEditSelfTest.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "sketch/SketchEdits.h"
#include "document/selftest/RefusalCheck.h"

namespace qv {

namespace {

// Runs trim, extend, mirror and join on small drawings with crossings that can be worked out by
// hand, and compares the resulting vertices, centres and areas. Each block starts from its own
// blank project, so blocks do not affect one another, but the edits within a block build on the
// previous ones. Refused edits are run through a helper that also demands an unchanged project.
// The first failed check throws and ends the suite.
bool sketchEditNear(const V& p, double x, double y, double tolerance = 1e-9) {
    return std::fabs(p.x - x) <= tolerance && std::fabs(p.y - y) <= tolerance;
}


// A circle's centre in drawing coordinates (its matrix applied).
std::optional<V> drawnCentre(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape || !shape->center()) return std::nullopt;
    const auto m = matrix(shape->node());
    // A shape without a usable matrix gives no centre, so the calling check fails instead of
    // comparing untransformed coordinates.
    if (!m) return std::nullopt;
    return transform(*shape->center(), *m);
}

}  // namespace

std::int64_t runSketchEditTests() {
    SuiteChecks checks("SketchEdit", "SketchEdit: ");

    {
        Project project = Project::blank();
        const std::string line = project.addPolyline({V(0, 0), V(30, 0)}, false);
        project.addPolyline({V(10, -5), V(10, 5)}, false);
        project.addPolyline({V(20, -5), V(20, 5)}, false);
        // The click lies 0.2 off the line, so trim has to find the nearest piece, the one from x =
        // 10 to x = 20. The left remainder must keep the original id and the right one gets a new
        // id.
        const std::vector<std::string> ids = trim(project, line, V(15, 0.2));
        bool ok = ids.size() == 2 && ids[0] == line;
        if (ok) {
            const auto first = verticesOf(project, ids[0]);
            const auto second = verticesOf(project, ids[1]);
            ok = first.size() == 2 && sketchEditNear(first[0], 0, 0) && sketchEditNear(first[1], 10, 0) && second.size() == 2 &&
                 sketchEditNear(second[0], 20, 0) && sketchEditNear(second[1], 30, 0);
        }
        checks.check(ok, "trim middle between two intersections");
        // Indexing ids[0] is allowed here because the check above throws unless there are two
        // pieces. The piece now runs from 0 to 10 and has no crossing inside it, so trimming
        // removes the whole shape and returns no ids.
        const std::vector<std::string> rest = trim(project, ids[0], V(2, 0));
        checks.check(rest.empty() && project.shape(ids[0]) == nullptr, "piece without intersections is deleted");
    }

    {
        Project project = Project::blank();
        const std::string circle = project.addCircle(V(0, 0), 20);
        project.addPolyline({V(-20, 5), V(20, 5)}, false);
        // The line y = 5 cuts the radius 10 circle at x ≈ ±8.66. Clicking the top removes the
        // upper arc, and the rest stays under the same id as an open polyline.
        trim(project, circle, V(0, 10));
        const Shape* shape = project.shape(circle);
        bool below = shape && shape->kind() == "pline" && !shape->closed();
        bool reachesFarSide = false;
        if (below) {
            const std::vector<V> points = shape->sampled();
            below = !points.empty();
            for (const V& p : points) {
                // The radius test alone would also accept a short arc near the line, so a point
                // with y below −9.9 is needed to prove that the lower arc is whole.
                below = below && std::fabs(p.length() - 10) <= 0.02 && p.y <= 5.0001;
                reachesFarSide = reachesFarSide || p.y < -9.9;
            }
        }
        checks.check(below, "trim circle leaves the arc below the line");
        checks.check(reachesFarSide, "remaining arc reaches the far side");
    }

    {
        Project project = Project::blank();
        const std::string rect = project.addRect(V(30, 0), 20, 10);
        project.addPolyline({V(35, -5), V(35, 15)}, false);
        project.addPolyline({V(45, -5), V(45, 15)}, false);
        // Both cutting lines also cross the bottom edge, but only the clicked top stretch from x =
        // 35 to x = 45 may go. The rest runs from (35, 10) round the four corners to (45, 10),
        // which makes six vertices.
        trim(project, rect, V(40, 10));
        const Shape* shape = project.shape(rect);
        const std::vector<V> v = verticesOf(project, rect);
        checks.check(shape && !shape->closed() && v.size() == 6 && sketchEditNear(v.front(), 35, 10) && sketchEditNear(v.back(), 45, 10),
                     "trim closed contour opens it at the crossings");
    }

    {
        Project project = Project::blank();
        const std::string line = project.addPolyline({V(0, 0), V(5, 0)}, false);
        project.addCircle(V(20, 0), 4);
        project.addPolyline({V(-7, -5), V(-7, 5)}, false);
        // The circle has radius 2 around (20, 0), so the ray from the line's end meets it at x =
        // 18 and again at x = 22. The nearer hit must win.
        extend(project, line, V(5, 0));
        std::vector<V> v = verticesOf(project, line);
        checks.check(v.size() == 2 && sketchEditNear(v.back(), 18, 0), "extend end to nearest circle");
        extend(project, line, V(0, 0));
        v = verticesOf(project, line);
        checks.check(v.size() == 2 && sketchEditNear(v.front(), -7, 0), "extend start to line");
        // The start already lies on the line at x = −7, and that contact must not count as a
        // target. Nothing lies further left, so the edit is refused.
        checks.check(refusedUnchanged(project, [&] { extend(project, line, V(-7, 0)); }),
                     "nothing to extend to is rejected atomically");
    }

    {
        Project project = Project::blank();
        const std::string arc = project.addPolyline({V(10, 0, 0, 0.4142135623730951), V(0, 10)}, false);
        project.addPolyline({V(-20, 0), V(-5, 0)}, false);
        // The quarter circle of radius 10 around the origin continues counter-clockwise past (0,
        // 10) and meets the line at (−10, 0). The arc is then a half circle, whose bulge is
        // tan(45°) = 1.
        extend(project, arc, V(0, 10));
        const std::vector<V> v = verticesOf(project, arc);
        // The new polyline stores its bulge with ten digits, so the arc's radius is 10 to about 1e-9.
        checks.check(v.size() == 2 && sketchEditNear(v.back(), -10, 0, 1e-6) &&
                         std::fabs(v.front().bulge - 0.9999999999999999) <= 1e-9,
                     "extend arc along its circle to a line");
    }

    {
        Project project = Project::blank();
        const std::string circle = project.addCircle(V(10, 5), 4);
        const std::string arc = project.addPolyline({V(2, 1, 0, 0.3), V(6, 3)}, false);
        const std::vector<std::string> copies = mirror(project, {circle, arc}, V(0, 0), V(0, 10));
        // The checks read copies[0] as the circle and copies[1] as the arc, so mirror has to
        // return the copies in the order of the ids passed in.
        const auto centre = copies.size() == 2 ? drawnCentre(project, copies[0]) : std::nullopt;
        checks.check(centre && sketchEditNear(*centre, -10, 5), "mirror circle across Y axis");

        bool exact = copies.size() == 2;
        if (exact) {
            const std::vector<V> source = project.shape(arc)->sampled();
            const std::vector<V> copy = project.shape(copies[1])->sampled();
            exact = !source.empty() && source.size() == copy.size();
            // Samples are compared index by index, so the copy must keep the direction of the
            // source as well as its shape: x changes sign and y stays.
            for (size_t i = 0; exact && i < source.size(); ++i)
                exact = std::fabs(copy[i].x + source[i].x) <= 1e-9 && std::fabs(copy[i].y - source[i].y) <= 1e-9;
        }
        checks.check(exact, "mirrored arc is exact reflection");

        // Reflection across y = x swaps the coordinates, so the centre (10, 5) goes to (5, 10).
        const std::vector<std::string> diagonal = mirror(project, {circle}, V(0, 0), V(1, 1));
        const auto turned = diagonal.size() == 1 ? drawnCentre(project, diagonal[0]) : std::nullopt;
        checks.check(turned && sketchEditNear(*turned, 5, 10), "mirror across diagonal");

        const Project reloaded(project.data());
        checks.check(reloaded.shapes().size() == project.shapes().size(), "mirrored copies survive .cb roundtrip");
    }

    {
        Project project = Project::blank();
        const std::string rect = project.addRect(V(0, 0), 40, 20);
        const std::string circle = project.addCircle(V(40, 10), 10);
        // The circle of radius 5 crosses the right edge at y = 5 and y = 15. The first trim opens
        // the edge between them, and the second removes the half of the circle inside the
        // rectangle, so the open ends of both shapes meet.
        trim(project, rect, V(40, 10));
        trim(project, circle, V(35, 10));
        const std::string joined = join(project, {rect, circle});
        const Shape* shape = project.shape(joined);
        bool arc = false;
        if (shape)
            for (const V& v : shape->vertices()) arc = arc || std::fabs(v.bulge) > 0.1;
        checks.check(project.shapes().size() == 1 && shape && shape->closed() && arc,
                     "trim + join gives one closed contour with arc");
        // The expected area is 40 × 20 + π × 25 / 2 ≈ 839.27. Keeping the wrong half of the circle
        // would subtract the half disc instead.
        const double area = shape ? std::fabs(Geometry::area(Geometry::source(*shape))) : 0;
        checks.check(std::fabs(area - 839.2699081698725) <= 0.05, "joined contour area = rectangle + half circle");
    }

    {
        Project project = Project::blank();
        const std::string a = project.addPolyline({V(100, 0), V(110, 0)}, false);
        const std::string b = project.addPolyline({V(120, 0), V(130, 0)}, false);
        // The nearest ends, (110, 0) and (120, 0), are 10 apart. Join must refuse them rather than
        // bridge the gap.
        checks.check(refusedUnchanged(project, [&] { join(project, {a, b}); }), "non-touching ends rejected atomically");
    }
    return checks.passed();
}

}  // namespace qv
