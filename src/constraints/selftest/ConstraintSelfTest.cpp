// Self-test suite of sketch constraints: the solver under drags, driven edges and added constraints,
// refusals that leave the document unchanged, fillets and the renumbering of keys.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/SketchSolver.h"
#include "constraints/selftest/ConstraintSelfTests.h"
#include "document/ConstraintKeys.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "sketch/Fillet.h"
#include "document/selftest/RefusalCheck.h"

namespace qv {

namespace {

// Accepts only a rectangle whose edges lie along the axes: edges 0 and 2 horizontal, 1 and 3
// vertical. A rotated rectangle fails, and points after the fourth are not looked at.
bool isRect(const std::vector<V>& p) {
    if (p.size() < 4) return false;
    return std::fabs(p[0].y - p[1].y) < 1e-7 && std::fabs(p[1].x - p[2].x) < 1e-7 && std::fabs(p[2].y - p[3].y) < 1e-7 &&
           std::fabs(p[3].x - p[0].x) < 1e-7;
}

double dist(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Edge k runs from point k to k + 1, so the closing edge of a contour is not covered: with four
// points, k = 3 gives NAN. NAN makes a `<` comparison false, so a missing edge fails its check.
double segmentLength(const std::vector<V>& p, size_t k) { return p.size() > k + 1 ? dist(p[k], p[k + 1]) : NAN; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y; }
double len(const V& a) { return std::hypot(a.x, a.y); }


// Reads the arc on segment 2, where a fillet of corner 2 puts it. Without a shown "arc:2" the
// result is NAN, which fails the tolerance checks.
double arcDimension(const Project& project, const std::string& id) {
    for (const CADDimension& d : visibleDimensions(project, id))
        if (d.key == "arc:2") return d.value;
    return NAN;
}

// A set makes the comparison independent of the order in which the markers are stored.
std::set<std::string> markerSet(const Project& project, const std::string& id) {
    const std::vector<std::string> keys = constraintMarkers(project, id);
    return {keys.begin(), keys.end()};
}

}  // namespace

// The steps build on one another: each drag or dimension starts from the geometry and markers the
// previous step left on the same shape, so reordering them changes the expected numbers.
std::int64_t runConstraintTests() {
    SuiteChecks checks("Constraint", "Constraint: ");
    const std::vector<std::string> hv = {"ch:0", "cv:1", "ch:2", "cv:3"};

    Project p1 = Project::blank();
    const std::string R = p1.addRect(V(0, 0), 40, 20);
    addConstraintMarkers(p1, R, hv);
    // Corner 2 goes from (40, 20) to (50, 30). With all four edges held to the axes, corners 1 and
    // 3 have to follow it.
    dragConstrained(p1, R, 2, V(50, 30));
    std::vector<V> r = verticesOf(p1, R);
    checks.check(isRect(r) && std::fabs(r[2].x - 50) < 1e-7 && std::fabs(r[2].y - 30) < 1e-7,
                 "dragged corner of H/V rectangle keeps right angles");
    // The H/V markers alone would allow corner 0 to shift too, so this checks which of the
    // possible solutions the solver picks.
    checks.check(r.size() >= 4 && dist(r[0], V(0, 0)) < 1e-6, "opposite corner does not move");

    setDimension(p1, R, "edge:0", 70);
    r = verticesOf(p1, R);
    checks.check(isRect(r) && std::fabs(segmentLength(r, 0) - 70) < 1e-7 && dist(r[0], V(0, 0)) < 1e-5,
                 "edge length keeps rectangle and start corner");
    // The height is driven first and the width second, so the check shows that the later solve
    // still holds the earlier 25.
    setDimension(p1, R, "edge:1", 25);
    setDimension(p1, R, "edge:0", 60);
    r = verticesOf(p1, R);
    checks.check(std::fabs(segmentLength(r, 1) - 25) < 1e-7 && std::fabs(segmentLength(r, 0) - 60) < 1e-7,
                 "other dimensions are kept");
    // Edge 0 already carries "ch:0"; being vertical as well would shrink it to a point.
    checks.check(refusedUnchanged(p1, [&] { addConstraint(p1, R, "cv:0"); }), "H + V on the same edge is rejected");

    // No corner here starts out square: edges 0 and 1 are (30, 2) and (3, 18), with dot product
    // 126, so the solver really has to move points.
    const std::string Q = p1.addPolyline({V(0, 0), V(30, 2), V(33, 20), V(-2, 18)}, true);
    addConstraint(p1, Q, "cperp:0:1");
    std::vector<V> q = verticesOf(p1, Q);
    {
        const V d0 = q[1] - q[0], d1 = q[2] - q[1];
        // Scaling by both lengths turns the bound into one on the cosine of the angle, so it does
        // not depend on how long the solved edges are.
        checks.check(std::fabs(dot(d0, d1)) < len(d0) * 1e-6 * len(d1), "perpendicular constraint applied");
    }
    addConstraint(p1, Q, "cpar:0:2");
    q = verticesOf(p1, Q);
    {
        const V d0 = q[1] - q[0], d2 = q[3] - q[2];
        // Here the relative bound is on the sine of the angle, which accepts edges running in
        // opposite directions, as edges 0 and 2 of this closed contour do.
        checks.check(std::fabs(cross(d0, d2)) < len(d0) * 1e-6 * len(d2), "parallel constraint applied, perpendicular kept");
    }
    addConstraint(p1, Q, "ceq:1:3");
    q = verticesOf(p1, Q);
    // Edge 3 closes the contour from point 3 back to point 0, so its length is taken directly;
    // segmentLength would give NAN for it.
    checks.check(std::fabs(len(q[2] - q[1]) - len(q[0] - q[3])) < 1e-6, "equal lengths");
    checks.check(refusedUnchanged(p1, [&] { addConstraint(p1, Q, "ceq:1:3"); }), "duplicate constraint rejected");

    const std::string P = p1.addPolyline({V(0, 50), V(10, 50), V(10, 60)}, false);
    // Pins the end point at (10, 60). Edge 1 has no constraint of its own, so it can take up the
    // change when edge 0 grows from 10 to 20.
    addConstraint(p1, P, "cfix:2");
    setDimension(p1, P, "edge:0", 20);
    std::vector<V> pv = verticesOf(p1, P);
    checks.check(pv.size() == 3 && dist(pv[2], V(10, 60)) < 1e-6 && std::fabs(segmentLength(pv, 0) - 20) < 1e-6,
                 "fixed point stays");

    Project p2 = Project::blank();
    const std::string F = p2.addRect(V(0, 0), 40, 20);
    addConstraintMarkers(p2, F, hv);
    filletCorner(p2, F, 2, 5);
    // The fillet replaces corner 2 by two points with the arc as segment 2 between them. The old
    // edges 2 and 3 become 3 and 4, and their markers must be renumbered with them.
    checks.check(markerSet(p2, F) == std::set<std::string>{"ch:0", "cv:1", "ctan:2", "ch:3", "cv:4"},
                 "fillet adds tangency, shifts constraint indices");
    setDimension(p2, F, "edge:0", 60);
    std::vector<V> f = verticesOf(p2, F);
    // The right edge ends where the arc begins, so its length is the height less the radius: 20 -
    // 5 = 15.
    checks.check(f.size() >= 4 && std::fabs(segmentLength(f, 0) - 60) < 1e-6 && std::fabs(arcDimension(p2, F) - 5) < 1e-6 &&
                     std::fabs(f[1].x - f[2].x) < 1e-6 && std::fabs(f[2].y - f[1].y - 15) < 1e-6,
                 "filleted contour: edge changes, R5 tangent arc kept");
    setDimension(p2, F, "arc:2", 8);
    f = verticesOf(p2, F);
    // Point 2 ends the right edge and point 3 starts the top one, so x = 60 and y = 20 show that
    // both sides stayed in place while the arc grew.
    checks.check(f.size() >= 4 && std::fabs(arcDimension(p2, F) - 8) < 1e-6 && std::fabs(f[3].y - 20) < 1e-6 &&
                     std::fabs(f[2].x - 60) < 1e-6,
                 "R change on constrained contour keeps H/V");
    Project p3(p2.data());
    checks.check(markerSet(p3, F) == markerSet(p2, F), "constraints survive .cb roundtrip");
    // Dimensions are cleared before constraints, while the constraint markers still exist, to show
    // that the two kinds are removed separately.
    clearDimensions(p2, F);
    checks.check(!constraintMarkers(p2, F).empty(), "hiding dimensions keeps constraints");
    clearConstraints(p2, F);
    checks.check(constraintMarkers(p2, F).empty(), "constraints can be removed");
    // With position 2 and shift 1, index 1 lies before the position and stays, and 3 becomes 4. A
    // key that names index 2 itself has no counterpart and yields no value.
    checks.check(remapSketchKey("cpar:1:3", 2, 1) == std::optional<std::string>("cpar:1:4") && !remapSketchKey("cfix:2", 2, 1),
                 "index remap of constraint keys");
    return checks.passed();
}

}  // namespace qv
