// The 3D views' camera: the two framed views, the turntable orbit about Z, panning that follows the
// pointer, wheel zoom, and matrices that agree with the camera's own projection.
#include <gtest/gtest.h>

#include <cmath>

#include "nc/TurntableCamera.h"

namespace qv::test {
namespace {

constexpr Vec3 kMin{0, 0, -5}, kMax{40, 30, 0};
constexpr double kWidth = 800, kHeight = 600;

void expectNear(const Vec3& a, const Vec3& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

double dotProduct(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Where a point lands through the view and projection matrices, in pixels (y down).
void throughMatrices(const TurntableCamera& camera, const Vec3& p, double& px, double& py) {
    const Mat4 v = camera.viewMatrix(), m = camera.projectionMatrix(kWidth / kHeight);
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r) eye[r] = v[0 * 4 + r] * p.x + v[1 * 4 + r] * p.y + v[2 * 4 + r] * p.z + v[3 * 4 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = m[0 * 4 + r] * eye[0] + m[1 * 4 + r] * eye[1] + m[2 * 4 + r] * eye[2] + m[3 * 4 + r] * eye[3];
    px = (clip[0] / clip[3] + 1) / 2 * kWidth;
    py = (1 - clip[1] / clip[3]) / 2 * kHeight;
}

TEST(TurntableCamera, HomeAndTopFrameTheBox) {
    TurntableCamera camera;
    camera.home(kMin, kMax);
    const Vec3 centre{20, 15, -2.5};
    const double d = 1.25 * 40 / std::sqrt(3.0);
    expectNear(camera.target, centre);
    expectNear(camera.eye(), {20 + d, 15 - d, -2.5 + d});
    EXPECT_GT(camera.up().z, 0.8);  // Z up on screen
    EXPECT_NEAR(dotProduct(camera.up(), camera.forward()), 0, 1e-12);

    camera.top(kMin, kMax);
    expectNear(camera.eye(), {20, 15, -2.5 + 50});
    expectNear(camera.up(), {0, 1, 0});
    expectNear(camera.right(), {1, 0, 0});
    // Seen from above: +X to the right, +Y up the screen, the centre in the middle.
    double cx, cy, xx, xy, yx, yy;
    ASSERT_TRUE(camera.project(centre, kWidth, kHeight, cx, cy));
    ASSERT_TRUE(camera.project({30, 15, -2.5}, kWidth, kHeight, xx, xy));
    ASSERT_TRUE(camera.project({20, 25, -2.5}, kWidth, kHeight, yx, yy));
    EXPECT_NEAR(cx, kWidth / 2, 1e-9);
    EXPECT_NEAR(cy, kHeight / 2, 1e-9);
    EXPECT_GT(xx, cx);
    EXPECT_NEAR(xy, cy, 1e-9);
    EXPECT_LT(yy, cy);
    EXPECT_NEAR(yx, cx, 1e-9);

    // A zero direction changes nothing.
    const Vec3 before = camera.eye();
    camera.frame(kMin, kMax, {0, 0, 0}, {0, 0, 1});
    expectNear(camera.eye(), before);
}

TEST(TurntableCamera, OrbitTurnsAboutZThroughTheTarget) {
    TurntableCamera camera;
    camera.home(kMin, kMax);
    const Vec3 target = camera.target, eye = camera.eye();
    camera.orbit(100, 0);
    expectNear(camera.target, target);
    EXPECT_NEAR(camera.eye().z, eye.z, 1e-9);  // a sideways drag keeps the height: a turn about Z
    EXPECT_NEAR(std::hypot(camera.eye().x - target.x, camera.eye().y - target.y),
                std::hypot(eye.x - target.x, eye.y - target.y), 1e-9);
    EXPECT_NEAR(camera.azimuth, -std::acos(-1.0) / 4 - 1.0, 1e-9);
    // Dragging down looks more from above, never past straight down; Z stays up on screen.
    camera.orbit(0, 50);
    EXPECT_GT(camera.eye().z, eye.z);
    camera.orbit(0, 10000);
    EXPECT_NEAR(camera.elevation, std::acos(-1.0) / 2, 1e-12);
    camera.orbit(0, -100);
    EXPECT_GT(camera.up().z, 0);
    EXPECT_NEAR(dotProduct(camera.up(), camera.forward()), 0, 1e-12);
}

// The point under the pointer at the target's depth follows the drag, from any view.
TEST(TurntableCamera, PanFollowsThePointer) {
    struct Case {
        double azimuthTurn, dx, dy;
    };
    for (const Case& c : {Case{0, 40, 0}, Case{0, 0, -25}, Case{120, -30, 70}, Case{-500, 13, 17}}) {
        TurntableCamera camera;
        camera.home(kMin, kMax);
        camera.orbit(c.azimuthTurn, 20);
        const Vec3 before = camera.target;
        const double distance = camera.distance;
        camera.pan(c.dx, c.dy, kHeight);
        double px, py;
        ASSERT_TRUE(camera.project(before, kWidth, kHeight, px, py));
        EXPECT_NEAR(px, kWidth / 2 + c.dx, 1e-6);
        EXPECT_NEAR(py, kHeight / 2 + c.dy, 1e-6);
        EXPECT_EQ(camera.distance, distance);
    }
}

TEST(TurntableCamera, WheelZoomsTowardsTheTargetWithinLimits) {
    TurntableCamera camera;
    camera.home(kMin, kMax);
    const Vec3 target = camera.target;
    camera.zoom(2);
    EXPECT_NEAR(camera.distance, 50 / 1.21, 1e-9);
    camera.zoom(-1);
    EXPECT_NEAR(camera.distance, 50 / 1.1, 1e-9);
    expectNear(camera.target, target);
    camera.zoom(1000);
    EXPECT_EQ(camera.distance, 10 * TurntableCamera::nearPlane);
    camera.zoom(-1000);
    EXPECT_EQ(camera.distance, TurntableCamera::farPlane / 10);
}

// The matrices the view uploads place points where project() says.
TEST(TurntableCamera, MatricesAgreeWithProject) {
    TurntableCamera camera;
    camera.home(kMin, kMax);
    camera.orbit(37, -12);
    camera.pan(5, 9, kHeight);
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{40, 30, -5}, Vec3{12, -3, 4}}) {
        double ax, ay, bx, by;
        ASSERT_TRUE(camera.project(p, kWidth, kHeight, ax, ay));
        throughMatrices(camera, p, bx, by);
        EXPECT_NEAR(ax, bx, 1e-3);
        EXPECT_NEAR(ay, by, 1e-3);
    }
    double px, py;
    EXPECT_FALSE(camera.project(camera.eye(), kWidth, kHeight, px, py));
}

}  // namespace
}  // namespace qv::test
