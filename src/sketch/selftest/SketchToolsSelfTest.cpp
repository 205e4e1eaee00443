// Self-test suite of fillets with their radius dimensions, contour offsets and the arc, centre-rectangle
// and polygon drawing tools.
#include "sketch/selftest/SketchToolsSelfTest.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "canvas/DraftEngine.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "document/selftest/RefusalCheck.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "sketch/ArcThroughPoints.h"
#include "sketch/ContourOffset.h"
#include "sketch/Fillet.h"

namespace qv {

namespace {

// Fillets corners of one growing project, drives their radii through the dimension keys, offsets
// contours and then feeds clicks to the drawing tools. The fillet and offset checks share that
// project, and later ones depend on the vertex numbering left by earlier fillets, so their order
// matters. The drawing tools run apart from it and only their resulting commands are examined.
// Refusals are tested together with the demand that the project stays unchanged.
bool toolsNear(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

bool toolsNear(const V& p, double x, double y, double tolerance = 1e-9) {
    return toolsNear(p.x, x, tolerance) && toolsNear(p.y, y, tolerance);
}

// Looks through the visible dimensions only, so a dimension that exists but is not shown also
// gives an empty result.
std::optional<CADDimension> shownDimension(const Project& project, const std::string& id, const std::string& key) {
    for (const CADDimension& dimension : visibleDimensions(project, id))
        if (dimension.key == key) return dimension;
    return std::nullopt;
}

// The absolute value makes the result independent of the contour's direction. A missing shape
// gives 0, which fails the area checks.
double areaOf(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape ? std::fabs(Geometry::area(Geometry::source(*shape))) : 0;
}

// The command of a drawing tool after the clicks, or the named failure.
DraftCommand drafted(DraftMode mode, const std::vector<V>& clicks, const std::string& name, int sides = 6) {
    DraftEngine engine(mode);
    engine.polygonSides = sides;
    std::optional<DraftCommand> command;
    // Each click overwrites the previous result, so only the command returned by the last click
    // counts. A tool that finishes too early and returns nothing on the last click is reported as
    // a failure.
    for (const V& p : clicks) command = engine.click(p);
    if (!command) throw CAMError("Sketch: " + name);
    return *command;
}

}  // namespace

std::int64_t runSketchToolsTests() {
    SuiteChecks checks("Sketch", "Sketch: ");
    Project project = Project::blank();

    const std::string rect = project.addRect(V(0, 0), 20, 10);
    // Corner 2 is (20, 10). It is replaced by two tangent points 3 away from it, (20, 7) and (17,
    // 10), which takes the rectangle from four to five vertices.
    filletCorner(project, rect, 2, 3);
    {
        const auto v = verticesOf(project, rect);
        checks.check(v.size() == 5 && toolsNear(v[2], 20, 7) && toolsNear(v[3], 17, 10), "fillet tangent points at R from corner");
        checks.check(v.size() == 5 && toolsNear(v[2].bulge, 0.4142135623730951, 1e-12), "90° fillet bulge = tan(22.5°), CCW");
    }
    {
        const auto r = shownDimension(project, rect, "arc:2");
        checks.check(r && toolsNear(r->value, 3, 1e-9) && r->label() == "R3", "R label shown on fillet");
    }
    // The key carries the index of the vertex that holds the arc's bulge. Driving the radius to 5
    // must start again from the original corner, which puts the tangent points at (20, 5) and (15,
    // 10).
    setDimension(project, rect, "arc:2", 5);
    {
        const auto v = verticesOf(project, rect);
        const auto r = shownDimension(project, rect, "arc:2");
        checks.check(v.size() == 5 && toolsNear(v[2].y, 5, 1e-9) && toolsNear(v[3].x, 15, 1e-9) && r && toolsNear(r->value, 5, 1e-9),
                     "driving R rebuilds tangent arc");
    }
    // Filleting corner 0 inserts a vertex ahead of the existing arc, so the arc that was "arc:2"
    // has to be found as "arc:3" with its radius of 5 intact.
    filletCorner(project, rect, 0, 1);
    {
        std::set<std::string> keys;
        for (const CADDimension& dimension : visibleDimensions(project, rect)) keys.insert(dimension.key);
        const auto r = shownDimension(project, rect, "arc:3");
        // The set would hide a repeated key, so the number of dimensions is checked as well.
        checks.check(keys == std::set<std::string>{"arc:0", "arc:3"} && visibleDimensions(project, rect).size() == 2 && r &&
                         toolsNear(r->value, 5, 1e-9),
                     "earlier fillet shifts arc markers");
    }
    checks.check(refusedUnchanged(project, [&] { filletCorner(project, rect, 4, 50); }),
                 "too large radius rejected atomically");
    // The R5 arc begins at vertex 3, so one side of this corner is no longer a straight segment.
    checks.check(refusedUnchanged(project, [&] { filletCorner(project, rect, 3, 1); }),
                 "arc corner cannot be filleted again");

    const std::string open = project.addPolyline({V(0, 20), V(10, 20), V(10, 30)}, false);
    // Point 0 of an open polyline has just one neighbouring segment, so there is no corner to
    // round.
    checks.check(refusedUnchanged(project, [&] { filletCorner(project, open, 0, 1); }), "open line end rejected");
    filletCorner(project, open, 1, 2);
    {
        const auto v = verticesOf(project, open);
        // The path turns left at (10, 20), so the arc from (8, 20) to (10, 22) runs
        // counter-clockwise and its bulge is positive.
        checks.check(v.size() == 4 && toolsNear(v[1].x, 8, 1e-9) && v[1].bulge > 0 && toolsNear(v[2].y, 22, 1e-9),
                     "open polyline corner filleted");
    }
    {
        const Project reloaded(project.data());
        const auto r = shownDimension(reloaded, rect, "arc:3");
        checks.check(r && toolsNear(r->value, 5, 1e-9), "fillet + R survive .cb roundtrip");
    }

    const std::string square = project.addRect(V(50, 0), 10, 10);
    // A radius of 5 takes exactly half of each 10 mm edge at a right angle. The remaining halves
    // must survive as segments, which gives five vertices.
    filletCorner(project, square, 1, 5);
    checks.check(verticesOf(project, square).size() == 5, "half-edge radius keeps both segments");

    const std::string tabbed = project.addRect(V(100, 0), 10, 10);
    {
        xmlNode* tab = project.root();
        // Each pass finds or creates a child of the previous node, so the loop descends one level
        // at a time and ends at the innermost tab. These nodes are written directly, hence the
        // explicit changed flag and reload below.
        for (const char* name : {"parts", "part", "machineops", "mop", "Tabs", "tab"}) tab = ensure(tab, name);
        setText(appendElement(tab, "ParentEntityID"), tabbed);
        project.setChanged(true);
        project.reload();
    }
    checks.check(refusedUnchanged(project, [&] { filletCorner(project, tabbed, 1, 1); }), "saved tabs block fillet");

    const std::string base = project.addRect(V(0, -50), 10, 10);
    {
        const auto grown = offsetShapes(project, {base}, 1);
        const double area = grown.size() == 1 ? areaOf(project, grown[0]) : 0;
        // Growing by 1 adds four 10 × 1 strips and four quarter circles: 100 + 40 + π ≈ 143.14.
        // Sharp corners would give 144 and fail.
        checks.check(area > 143 && area < 143.3, "offset 1 mm outward with rounded corners");
        // The expected 6 × 6 = 36 also requires the first offset to have left the base at 10 × 10.
        const auto shrunk = offsetShapes(project, {base}, -2);
        checks.check(shrunk.size() == 1 && toolsNear(areaOf(project, shrunk[0]), 36, 1e-6), "offset 2 mm inward");
    }
    checks.check(refusedUnchanged(project, [&] { offsetShapes(project, {open}, 1); }), "offset of open line rejected");

    {
        // Going from (0, 0) to (10, 0) through a point below the chord is a counter-clockwise half
        // circle, bulge 1. Passing above it is clockwise, bulge −1.
        const auto below = bulgeThrough(V(0, 0), V(5, -5), V(10, 0));
        const auto above = bulgeThrough(V(0, 0), V(5, 5), V(10, 0));
        checks.check(below && above && toolsNear(*below, 1, 1e-9) && toolsNear(*above, -1, 1e-9), "3-point arc bulge sign");
    }
    {
        // The tool takes start, end and then a point on the arc, whereas bulgeThrough takes the
        // middle point second. The clicks describe the upper half circle, hence bulge −1.
        const DraftCommand command = drafted(DraftMode::arc3, {V(0, 0), V(10, 0), V(5, 5)}, "arc tool creates arc polyline");
        const auto* arc = command.as<DraftCommand::Polyline>();
        if (!arc) throw CAMError("Sketch: arc tool creates arc polyline");
        checks.check(!arc->closed && arc->points.size() == 2 && toolsNear(arc->points[0].bulge, -1, 1e-9),
                     "arc tool creates arc polyline");
    }
    {
        // The second click is a corner 3 to the right of and 2 above the centre, so the sides are
        // 6 and 4 and the origin is (10 − 3, 10 − 2) = (7, 8).
        const DraftCommand command = drafted(DraftMode::centreRectangle, {V(10, 10), V(13, 12)}, "centre rectangle");
        const auto* r = command.as<DraftCommand::Rectangle>();
        if (!r) throw CAMError("Sketch: centre rectangle");
        checks.check(toolsNear(r->origin, 7, 8) && toolsNear(r->width, 6, 1e-12) && toolsNear(r->height, 4, 1e-12), "centre rectangle");
    }
    {
        // The second click sets a vertex at distance 10 from the centre, so all six vertices must
        // lie at that radius.
        const DraftCommand command = drafted(DraftMode::polygon, {V(0, 0), V(10, 0)}, "hexagon", 6);
        const auto* hexagon = command.as<DraftCommand::Polyline>();
        if (!hexagon) throw CAMError("Sketch: hexagon");
        bool onCircle = hexagon->closed && hexagon->points.size() == 6;
        for (const V& p : hexagon->points) onCircle = onCircle && toolsNear(p.length(), 10, 1e-9);
        checks.check(onCircle, "hexagon on circumscribed circle");
    }
    return checks.passed();
}

}  // namespace qv
