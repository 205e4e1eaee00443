// The built-in self-test of laying an STL mesh flat on one of its faces.
#include "threed/selftest/LayFlatSelfTest.h"

#include <cmath>
#include <string>
#include <utility>

#include "platform/selftest/SelfTestChecks.h"
#include "threed/MeshPlacement.h"
#include "threed/Relief.h"
#include "threed/STLFile.h"

namespace qv {

// Sends a wedge mesh through face detection, placement and height grid, and judges each placement
// by comparing two heights near the ends of the wedge. The normal of the largest flat face feeds
// the second placement, and the height difference that results is the reference for the manual
// tilt, so the steps must run in this order.
std::vector<Tri3> layFlatWedge() {
    const V b0(0, 0, 0), b1(100, 0, 8), b2(100, 60, 8), b3(0, 60, 0);
    const V t0(0, 0, 20), t1(100, 0, 20), t2(100, 60, 20), t3(0, 60, 20);
    return {
        {b0, b3, b2}, {b0, b2, b1},  // bottom
        {t0, t1, t2}, {t0, t2, t3},  // top
        {b0, b1, t1}, {b0, t1, t0},  // front, y = 0
        {b1, b2, t2}, {b1, t2, t1},  // right, x = 100
        {b2, b3, t3}, {b2, t3, t2},  // back, y = 60
        {b3, b0, t0}, {b3, t0, t3},  // left, x = 0
    };
}

namespace {

// Two heights of the middle row of the placed wedge's 1 mm grid: at 10 % and at 90 % of its width.
std::pair<double, double> span(const std::vector<Tri3>& wedge, const MeshPlacement& placement) {
    const Relief relief = Relief::fromMesh(placement.apply(wedge), 1.0);
    // The middle row stays clear of the front and back walls. The fraction picks the column: 0.1
    // of 100 columns is column 10.
    const int row = relief.ny / 2;
    const auto zAt = [&](double fraction) { return static_cast<double>(relief.at(static_cast<int>(relief.nx * fraction), row)); };
    return {zAt(0.1), zAt(0.9)};
}

}  // namespace

std::int64_t runLayFlatTests() {
    SuiteChecks checks("Klin STL", "Klin STL: ");
    const std::vector<Tri3> wedge = layFlatWedge();

    const std::vector<STLFile::FlatFace> faces = STLFile::flatFaces(wedge);
    // Without faces the zero normal and area stand in, so front() is not called on an empty list
    // and the check below fails.
    const V normal = faces.empty() ? V() : faces.front().normal;
    const double area = faces.empty() ? 0 : faces.front().area;
    // The slope makes the bottom about 6019 mm² against 6000 for the top. Its normal is roughly
    // (0.08, 0, -0.997), which meets both limits.
    checks.check(faces.size() > 1 && normal.z < -0.99 && normal.x > 0.05,
                 "największa płaska ściana = skośny spód (normalna " + shortestText(normal.x) + ", " +
                     shortestText(normal.y) + ", " + shortestText(normal.z) + "; pole " + shortestText(area) + " mm²)");

    const auto [h1, h2] = span(wedge, MeshPlacement());
    checks.check(std::fabs(h1 - h2) < 0.05, "bez położenia: góra płaska (" + shortestText(h1) + " / " + shortestText(h2) + ")");

    MeshPlacement laid;
    // Turning the slope to lie level tips the top by the same angle, 8 mm in 100. Over the 80 % of
    // the width between the samples that is about 6.4 mm.
    laid.down = normal;
    const auto [l1, l2] = span(wedge, laid);
    const double d = l1 - l2;
    checks.check(d > 5.5, "położony na skośnym spodzie: lewa strona wyżej o " + shortestText(d) + " mm");

    MeshPlacement tilted;
    // The slope's angle is atan(8 / 100), about 4.57°.
    tilted.tiltY = 4.57;
    const auto [m1, m2] = span(wedge, tilted);
    checks.check(std::fabs((m1 - m2) - d) < 1, "to samo ręcznym pochyleniem 4,57° wokół Y");
    return checks.passed();
}

}  // namespace qv
