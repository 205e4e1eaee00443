// The exact drop cutter of the toolpath audit against closed-form heights: planes, one triangle's vertex,
// edge and facet contacts, a faceted sphere, the depth square to the surface, and its bin prefilter.
#include "threed/ExactDropCutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "threed/AuditMeshes.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::ExactCutter;
using test::ExactDropCutter;

constexpr double kExact = 1e-9;

TEST(ExactDropCutter, PlanesGiveTheirClosedFormHeights) {
    // z = c + gx·x + gy·y over 100 × 100 mm as two triangles. A ball of radius r rests r·(sqrt(1 + g²) − 1)
    // above the plane at its axis (g the slope); a flat bottom r·g, on the uphill edge of its disc.
    struct Plane {
        double c, gx, gy;
    };
    for (const Plane plane : {Plane{-3, 0, 0}, Plane{2, 0.3, -0.4}, Plane{-1, -1.2, 0.05}}) {
        const auto z = [&](double x, double y) { return plane.c + plane.gx * x + plane.gy * y; };
        const V a(-50, -50, z(-50, -50)), b(50, -50, z(50, -50)), c(50, 50, z(50, 50)), d(-50, 50, z(-50, 50));
        const ExactDropCutter exact({{a, b, c}, {a, c, d}});
        const double g = std::hypot(plane.gx, plane.gy);
        for (const V p : {V(0, 0), V(7.3, -12.1), V(-20, 25), V(10, 10)}) {
            for (const double r : {0.5, 1.5, 3.0}) {
                EXPECT_NEAR(exact.tipHeight(p.x, p.y, {r, true}), z(p.x, p.y) + r * (std::sqrt(1 + g * g) - 1), kExact)
                    << plane.gx << " " << p.x << " r " << r;
                EXPECT_NEAR(exact.tipHeight(p.x, p.y, {r, false}), z(p.x, p.y) + r * g, kExact)
                    << plane.gx << " " << p.x << " r " << r;
            }
        }
    }
}

TEST(ExactDropCutter, OneTriangleTouchesAtItsFacetEdgesAndVertices) {
    // Rising in Y: z = y / 2 over A (0, 0, 0), B (10, 0, 0), C (0, 10, 5). Cutter radius 1.5.
    const ExactDropCutter exact({{V(0, 0, 0), V(10, 0, 0), V(0, 10, 5)}});
    const double r = 1.5, slope = std::sqrt(1.25);  // sqrt(1 + 0.5²)
    struct Case {
        const char* what;
        double x, y;
        bool ball;
        double tip;
    };
    const Case cases[] = {
        // Ball: on the facet r·(sqrt(1 + m²) − 1) over the plane; beside the level edge AB (1.2 mm off) a
        // disc of radius sqrt(r² − 1.2²) = 0.9 in the edge's plane; beside the rising edge AC (1 mm off)
        // the disc of radius sqrt(r² − 1) = sqrt(1.25) rests sqrt(1.25)·sqrt(1.25) above the edge line;
        // 1 mm off the top vertex C the ball rests sqrt(r² − 1) above it.
        {"ball facet", 2, 4, true, 2 + r * (slope - 1)},
        {"ball level edge", 5, -1.2, true, 0.9 - r},
        {"ball rising edge", -1, 4, true, 2 + 1.25 - r},
        {"ball vertex", -0.6, 10.8, true, 5 + std::sqrt(r * r - 1) - r},
        // Flat: the highest point of the triangle within the disc: uphill on its rim, where the rim
        // crosses an edge, or a vertex.
        {"flat facet", 2, 4, false, 0.5 * (4 + r)},
        {"flat level edge", 5, -1.2, false, 0.5 * (-1.2 + r)},
        {"flat rising edge", -1, 4, false, 0.5 * (4 + std::sqrt(r * r - 1))},
        {"flat vertex", -0.6, 10.8, false, 5},
    };
    for (const Case& k : cases) EXPECT_NEAR(exact.tipHeight(k.x, k.y, {r, k.ball}), k.tip, kExact) << k.what;

    // The ball beside the rising edge: its centre lies r from the edge's line, measured in space.
    const V centre(-1, 4, exact.tipHeight(-1, 4, {r, true}) + r), along = V(0, 10, 5) * (1 / std::sqrt(125.0));
    EXPECT_NEAR(len3(cross3(centre, along)), r, kExact);
    for (const bool ball : {true, false}) EXPECT_EQ(exact.tipHeight(20, 20, {r, ball}), ExactDropCutter::kNone);
}

TEST(ExactDropCutter, FacetedSphereAtItsVertices) {
    // Every vertex lies on the sphere and the facets inside it. A ball whose centre lies on the ray from the
    // sphere's centre through a vertex, r beyond it, touches the facets there and nowhere else; a flat
    // bottom whose rim passes over a vertex, straight outwards from the sphere's axis, has nothing higher
    // under it than that vertex.
    const V centre(3, -2, -10);
    const double radius = 10;
    const std::vector<Tri3> mesh = test::upperSphere(centre, radius, 48, 16);
    const ExactDropCutter exact(mesh);
    int checked = 0;
    for (const Tri3& t : mesh)
        for (const V& v : {t.a, t.b, t.c}) {
            const V n = (v - centre) * (1 / radius);
            if (n.z < 0.05) continue;  // on the equator the contact lies on the footprint's rim, to rounding
            for (const double r : {0.5, 1.5, 3.0}) {
                const V ball = centre + n * (radius + r);
                EXPECT_NEAR(exact.tipHeight(ball.x, ball.y, {r, true}), ball.z - r, kExact) << v.x << " " << v.y;
                const double out = std::hypot(n.x, n.y);
                const V axis = out < 1e-9 ? V(v.x + 0.3 * r, v.y - 0.2 * r) : V(v.x + r * n.x / out, v.y + r * n.y / out);
                EXPECT_NEAR(exact.tipHeight(axis.x, axis.y, {r, false}), v.z, kExact) << v.x << " " << v.y;
                ++checked;
            }
        }
    EXPECT_GT(checked, 1000);
}

TEST(ExactDropCutter, DepthSquareToTheSurface) {
    // A ball 0.01 mm into a level plane, and one 0.2 mm above it with 0.5 mm to keep: grown by 0.2 it
    // just touches, 0.3 short of the allowance.
    const ExactDropCutter plane({{V(-50, -50, -3), V(50, -50, -3), V(50, 50, -3)}, {V(-50, -50, -3), V(50, 50, -3), V(-50, 50, -3)}});
    EXPECT_NEAR(plane.clearOffset(1, 2, -3.01, {1.5, true}, 0), -0.01, 1e-7);
    EXPECT_NEAR(plane.clearOffset(1, 2, -2.8, {1.5, true}, 0.5), 0.2, 1e-7);
    EXPECT_EQ(plane.clearOffset(1, 2, -2.4, {1.5, true}, 0.5), 0.5);
    // A flat cutter of radius 3 with its axis 2.9 mm from a block's wall and its tip below the block's top
    // reaches 0.1 mm into the wall; kept 0.5 mm away it is 0.6 mm short.
    const ExactDropCutter block(test::box(V(0, 0, -5), V(10, 10, 0)));
    EXPECT_NEAR(block.clearOffset(12.9, 5, -2, {3, false}, 0), -0.1, 1e-7);
    EXPECT_NEAR(block.clearOffset(12.9, 5, -2, {3, false}, 0.5), -0.1, 1e-7);
}

TEST(ExactDropCutter, BinsFindEveryTriangleUnderTheFootprint) {
    // The audit's meshes with bins of 1 mm against one bin holding everything, at scattered points.
    for (const test::AuditMesh& m : test::auditMeshes()) {
        const ExactDropCutter binned(m.mesh), whole(m.mesh, 1e9);
        for (int i = 0; i < 400; ++i) {
            const double x = -2 + 34 * std::fmod(i * 0.6180339887, 1.0), y = -2 + 34 * std::fmod(i * 0.4142135624, 1.0);
            for (const ExactCutter tool : {ExactCutter{1.5, true}, ExactCutter{3, false}, ExactCutter{0.5, true}})
                ASSERT_EQ(binned.tipHeight(x, y, tool), whole.tipHeight(x, y, tool)) << m.name << " " << x << " " << y;
        }
    }
}

}  // namespace
}  // namespace qv
