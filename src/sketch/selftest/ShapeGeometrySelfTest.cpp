// Self-test suite of typed shape dimensions and typed measured distances.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "canvas/MeasuredTarget.h"
#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/selftest/SelfTestChecks.h"
#include "sketch/ShapeDimensions.h"
#include "sketch/selftest/SketchSelfTests.h"

namespace qv {

namespace {

// Types dimensions into a circle, a rectangle and a rounded rectangle in one project and reads
// them back after each edit, then tries the same values on a reloaded copy. The edits build on
// each other, so a later check relies on the sizes and positions left by earlier ones. Measured
// distances are tested last, on plain vectors without a project. A missing value counts as a
// mismatch, not as an error.
bool geometryNear(std::optional<double> value, double expected, double tolerance = 1e-6) {
    return value && std::fabs(*value - expected) <= tolerance;
}

bool nearV(const std::optional<V>& p, double x, double y) { return p && geometryNear(p->x, x) && geometryNear(p->y, y); }

}  // namespace

std::int64_t runShapeGeometryTests() {
    SuiteChecks checks("Wymiary", "Wymiary: ", "Wymiary: ");
    Project project = Project::blank();
    // A shape without dimensions yields NaN and empty fields. No comparison with NaN holds, so the
    // check that reads them fails instead of dereferencing an empty optional.
    const auto dims = [&](const std::string& id) {
        const std::optional<ShapeDims> d = shapeDims(project, id);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return d ? *d : ShapeDims{nan, nan, nan, nan, std::nullopt, std::nullopt, std::nullopt};
    };

    const std::string circle = project.addCircle(V(10, 10), 20);
    setShapeDimension(project, circle, "cx", 50);
    setShapeDimension(project, circle, "cy", -5);
    checks.check(geometryNear(dims(circle).cx, 50) && geometryNear(dims(circle).cy, -5) && geometryNear(dims(circle).diameter, 20),
                 "circle centre X/Y");
    setShapeDimension(project, circle, "d", 32);
    checks.check(geometryNear(dims(circle).diameter, 32) && geometryNear(dims(circle).cx, 50), "circle diameter keeps the centre");
    setShapeDimension(project, circle, "r", 5);
    checks.check(geometryNear(dims(circle).diameter, 10), "radius sets diameter");

    const std::string rect = project.addRect(V(0, 0), 40, 20);
    setShapeDimension(project, rect, "w", 65);
    setShapeDimension(project, rect, "h", 30);
    ShapeDims r = dims(rect);
    checks.check(geometryNear(r.x, 0) && geometryNear(r.y, 0) && geometryNear(r.width, 65) && geometryNear(r.height, 30),
                 "rectangle width/height, lower-left corner stays");
    setShapeDimension(project, rect, "x", 12);
    setShapeDimension(project, rect, "y", 7);
    r = dims(rect);
    checks.check(geometryNear(r.x, 12) && geometryNear(r.y, 7) && geometryNear(r.width, 65), "rectangle position X/Y");
    // The rectangle now sits at (12, 7). Its x must still read 12 after the stretch, which shows
    // that the width grows from the shifted corner and not from the drawing origin.
    setShapeDimension(project, rect, "w", 20);
    r = dims(rect);
    checks.check(geometryNear(r.width, 20) && geometryNear(r.x, 12), "stretch also works after a move (matrix translation)");

    // Bulge is the tangent of a quarter of the arc's angle, so tan(22.5°) makes each corner a
    // quarter circle, here of radius 5.
    const double b = 0.4142135623730951;
    const std::string rounded = project.addPolyline({V(5, 0), V(35, 0, 0, b), V(40, 5), V(40, 15, 0, b), V(35, 20),
                                                     V(5, 20, 0, b), V(0, 15), V(0, 5, 0, b)},
                                                    true);
    setShapeDimension(project, rounded, "w", 80);
    setShapeDimension(project, rounded, "h", 30);
    const Shape* roundedShape = project.shape(rounded);
    // With R5 corners kept, the area is 80 × 30 − (4 − π) × 25 ≈ 2378.54. Corners stretched along
    // with the sides would give about 2335.6, far outside the tolerance.
    const double area = roundedShape ? std::fabs(Geometry::area(Geometry::source(*roundedShape))) : 0;
    checks.check(std::fabs(area - 2378.539816339745) <= 0.05 && geometryNear(dims(rounded).width, 80),
                 "rounded rectangle keeps its corner radius");

    checks.rejects("negative size refused", [&] { setShapeDimension(project, rect, "w", -3); });

    Project reloaded(project.data());
    const std::optional<ShapeDims> roundedAgain = shapeDims(reloaded, rounded);
    const std::optional<ShapeDims> circleAgain = shapeDims(reloaded, circle);
    checks.check(roundedAgain && geometryNear(roundedAgain->height, 30) && circleAgain && geometryNear(circleAgain->diameter, 10),
                 "changes saved in the .cb");

    // The vector (30, 40) is 50 long, and only the distance field differs from it, so both
    // components double.
    checks.check(nearV(measuredTarget(V(30, 40), 100, 30, 40), 60, 80), "new distance keeps the direction (50 → 100 mm)");
    checks.check(nearV(measuredTarget(V(30, 40), 50, 25, 40), 25, 40), "typed ΔX moves only along X");
    // 12.3457 is 12.34567 rounded to four decimals, as a field would show it. Such a value must
    // count as untouched and give no target, or confirming the fields would shift the point.
    checks.check(!measuredTarget(V(12.34567, 0), 12.3457, 12.3457, 0), "untouched fields change nothing");
    return checks.passed();
}

}  // namespace qv
