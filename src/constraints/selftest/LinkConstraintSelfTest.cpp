// Self-test suite of link constraints: coincident, concentric, aligned and point-on-line links, driven
// centre distances, cycles, redundant links, the round trip and removal.
#include <cmath>
#include <optional>
#include <string>

#include "constraints/ConstraintEdits.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/LinkConstraints.h"
#include "constraints/selftest/ConstraintSelfTests.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/Fillet.h"

namespace qv {

namespace {

// A point reference that cannot be resolved counts as not within, so a missing shape or point
// fails the check.
bool within(const std::optional<V>& p, const V& q, double tolerance) {
    return p && std::hypot(p->x - q.x, p->y - q.y) < tolerance;
}
// Both points must exist; two missing ones do not count as equal.
bool within(const std::optional<V>& p, const std::optional<V>& q, double tolerance) { return q && within(p, *q, tolerance); }

}  // namespace

// Adding a link moves the linked shape at once, but a later change to the reference shape reaches
// it through propagateLinks, so the steps here call that after every such move or resize.
std::int64_t runLinkConstraintTests() {
    SuiteChecks checks("Link", "Link: ");

    Project p1 = Project::blank();
    const std::string A = p1.addRect(V(0, 0), 40, 20);
    const std::string B = p1.addRect(V(60, 5), 10, 10);
    // The key names the reference shape, then its point, then the linked shape's own point. B
    // carries the link and is the one that moves: v0 goes from (60, 5) to (40, 20), which puts v2
    // at (50, 30).
    addLinkConstraint(p1, B, "lcoin:" + A + ":v2:v0");
    checks.check(within(pointRef(p1, B, "v0"), V(40, 20), 1e-7) && within(pointRef(p1, B, "v2"), V(50, 30), 1e-7),
                 "coincident moves B onto A's corner");
    p1.move({A}, 5, -3);
    propagateLinks(p1);
    // A moved by (5, -3), so its corner went from (40, 20) to (45, 17).
    checks.check(within(pointRef(p1, B, "v0"), V(45, 17), 1e-7), "B follows when A moves");
    setDimension(p1, A, "width", 70);
    propagateLinks(p1);
    checks.check(within(pointRef(p1, B, "v0"), pointRef(p1, A, "v2"), 1e-7), "B follows when A is resized");

    Project p2 = Project::blank();
    const std::string R = p2.addRect(V(0, 0), 40, 20);
    filletCorner(p2, R, 2, 6);
    const std::string H = p2.addCircle(V(0, 0), 4);
    addLinkConstraint(p2, H, "lconc:" + R + ":a2:c");
    // The arc centre lies one radius in from both sides of the corner (40, 20), at (34, 14) for
    // radius 6; radius 8 later gives (32, 12).
    checks.check(within(pointRef(p2, H, "c"), V(34, 14), 1e-7), "hole concentric with fillet arc");
    setDimension(p2, R, "arc:2", 8);
    propagateLinks(p2);
    checks.check(within(pointRef(p2, H, "c"), V(32, 12), 1e-7), "hole follows when the fillet radius changes");
    const std::string C1 = p2.addCircle(V(100, 50), 3);
    const std::string C2 = p2.addCircle(V(130, 61), 3);
    // Aligns the centres at equal height: C2 drops from y = 61 to 50 and keeps x = 130.
    addLinkConstraint(p2, C2, "lhor:" + C1 + ":c:c");
    {
        const auto c = pointRef(p2, C2, "c");
        checks.check(c && std::fabs(c->y - 50) < 1e-9 && std::fabs(c->x - 130) < 1e-9, "horizontal alignment moves only Y");
    }
    const std::string L = p2.addPolyline({V(0, 100), V(50, 150)}, false);
    const std::string C3 = p2.addCircle(V(30, 100), 2);
    addLinkConstraint(p2, C3, "lonl:" + L + ":0:c");
    {
        const auto c = pointRef(p2, C3, "c");
        // The line runs at 45 degrees from (0, 100). The foot of the perpendicular from (30, 100)
        // is (15, 115), which meets both conditions.
        checks.check(c && std::fabs(c->x - 15) < 1e-9 && std::fabs(c->x - (c->y - 100)) < 1e-9,
                     "point projected onto the line (shortest move)");
    }

    Project p3 = Project::blank();
    const std::string D1 = p3.addCircle(V(0, 0), 5);
    const std::string D2 = p3.addCircle(V(30, 0), 5);
    // Drives the horizontal centre distance from 30 to 40 and leaves a link behind, so when D1
    // moves by 7, D2 ends at 47.
    setDimension(p3, D2, "hlink:" + D1, 40);
    p3.move({D1}, 7, 0);
    propagateLinks(p3);
    {
        const auto c = pointRef(p3, D2, "c");
        checks.check(c && std::fabs(c->x - 47) < 1e-9, "centre distance is kept when the reference moves");
    }

    Project p4 = Project::blank();
    const std::string E1 = p4.addCircle(V(0, 0), 2);
    const std::string E2 = p4.addCircle(V(10, 0), 2);
    const std::string E3 = p4.addCircle(V(20, 5), 2);
    addLinkConstraint(p4, E2, "lconc:" + E1 + ":c:c");
    bool cycleRefused = false;
    try {
        // E2 already follows E1; the reverse link would close a loop with no shape left to start
        // the propagation from.
        addLinkConstraint(p4, E1, "lconc:" + E2 + ":c:c");
    } catch (const CAMError&) {
        cycleRefused = true;
    }
    checks.check(cycleRefused, "dependency cycle rejected");

    Project p5(p4.data());
    addLinkConstraint(p5, E3, "lhor:" + E1 + ":c:c");
    bool redundantAccepted = true;
    try {
        // E1 and E2 share a centre, so this second link asks for the height E3 already has. It
        // adds nothing but contradicts nothing, and must not be refused.
        addLinkConstraint(p5, E3, "lhor:" + E2 + ":c:c");
    } catch (const CAMError&) {
        redundantAccepted = false;
    }
    checks.check(redundantAccepted, "redundant consistent constraint accepted");

    Project p6(p1.data());
    // Moving A in the reloaded copy shows that the link itself was read back, not just the
    // position it had produced.
    p6.move({A}, 1, 1);
    propagateLinks(p6);
    checks.check(within(pointRef(p6, B, "v0"), pointRef(p6, A, "v2"), 1e-7), "link constraints survive .cb roundtrip");

    clearConstraints(p1, B);
    // With the link gone, moving A by 3 leaves B behind, so the two corners that used to coincide
    // come apart.
    p1.move({A}, 3, 0);
    propagateLinks(p1);
    checks.check(!within(pointRef(p1, B, "v0"), pointRef(p1, A, "v2"), 1e-7), "removed link no longer drives");
    return checks.passed();
}

}  // namespace qv
