// Self-test suite of the canvas camera: projection round trips, zoom and orbit limits, named views.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "canvas/ViewportCamera.h"
#include "canvas/selftest/CanvasSelfTests.h"
#include "platform/selftest/SelfTestChecks.h"

namespace qv {

namespace {

// Distance in view points. A NaN coordinate without an infinite one gives NaN, and an infinite one
// gives infinity, so either fails the "less than" checks below.
double apart(ViewPoint a, ViewPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// Each block and each table row starts from a fresh camera, so blocks can be reordered; inside a
// block the calls build on each other and their order matters.
std::int64_t runCameraTests() {
    SuiteChecks checks("Camera", "Camera: ");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // A turned, tilted camera maps a point of the plane Z = 0 back onto itself, and zooming about its view
    // point keeps it there.
    const struct {
        const char* name;
        double pitch;
    } pitches[] = {{"0", 0}, {"0.5", 0.5}, {"-0.7", -0.7}, {"85°", ViewportCamera::maximumPitch}};
    for (const auto& row : pitches) {
        // The centre lies at Z = -5, off the plane, and the yaw is not zero, so a way back that
        // took the centre to be on the plane would miss at the tilted pitches.
        ViewportCamera camera{3, {400, 300}, V(120, 220, -5), 0.8, row.pitch};
        const V point(20, 45, 0);
        const ViewPoint view = camera.screen(point);
        // At 85° the plane is foreshortened to cos 85°, about 0.087, so a rounding error in the
        // view grows about 11 times on the way back. X and Y get a tolerance, Z must be exactly 0.
        const V back = camera.worldOnXY(view);
        checks.check(std::fabs(back.x - 20) < 1e-8 && std::fabs(back.y - 45) < 1e-8 && back.z == 0,
                     std::string("plane point maps back at pitch ") + row.name);
        camera.zoom(1.4, view);
        checks.check(apart(camera.screen(point), view) < 1e-8,
                     std::string("zoom keeps the anchor in place at pitch ") + row.name);
    }

    {
        ViewportCamera camera;
        camera.pitch = ViewportCamera::maximumPitch;
        camera.orbit(1000, 10000);
        checks.check(camera.pitch <= ViewportCamera::maximumPitch, "orbit stops at 85° past the top view");
        // Starts from the upper limit, with a drag long enough to cross the whole range; the limit
        // itself must be stored, as the check uses ==.
        camera.orbit(0, -1e9);
        checks.check(camera.pitch == ViewportCamera::minimumPitch, "orbit stops at the view from below");
    }
    {
        ViewportCamera camera;
        camera.yaw = -6;
        // The drag of -100 turns by -0.8, from -6 to -6.8; fmod keeps the sign, leaving about
        // -0.517 rather than the equal angle 5.766.
        camera.orbit(-100, 0);
        checks.check(camera.yaw < 0 && camera.yaw > -2 * std::numbers::pi &&
                         std::fabs(camera.yaw - std::fmod(-6.8, 2 * std::numbers::pi)) < 1e-12,
                     "yaw wraps keeping the sign of the turn");
        // One bad component must reject the whole drag: the finite 1 beside it may reach neither
        // pitch here nor yaw in the next call.
        camera.orbit(nan, 1);
        camera.orbit(1, inf);
        checks.check(std::fabs(camera.yaw - std::fmod(-6.8, 2 * std::numbers::pi)) < 1e-12 && camera.pitch == 0,
                     "orbit by a non-finite drag changes nothing");
    }

    {
        const struct {
            const char* name;
            double factor;
            ViewPoint at;
        } ignored[] = {{"NaN", nan, {0, 0}},      {"0", 0, {0, 0}},       {"-2", -2, {0, 0}},
                       {"infinity", inf, {0, 0}}, {"1.5 at an infinite anchor", 1.5, {inf, 0}}};
        for (const auto& row : ignored) {
            ViewportCamera camera;
            camera.zoom(row.factor, row.at);
            // 2 and {60, 60} are the values a new camera starts with, so changing those defaults
            // means changing this check.
            checks.check(camera.scale == 2 && camera.origin == ViewPoint{60, 60},
                         std::string("zoom by ") + row.name + " changes nothing");
        }
    }

    {
        ViewportCamera camera;
        camera.yaw = 0.3;
        camera.pitch = -0.2;
        camera.top();
        checks.check(camera.yaw == 0 && camera.pitch == 0 && camera.isTop(), "top view is yaw 0 and pitch 0 exactly");
        camera.yaw = 1e-9;
        checks.check(!camera.isTop(), "yaw 1e-9 is no longer the top view");
    }
    {
        ViewportCamera camera;
        camera.isometric();
        checks.check(apart(camera.screen(V(20, 20, 0)), camera.screen(V(20, 20, -10))) > 1,
                     "isometric view shows depth");
        // Subtracting the projected centre leaves the direction alone. (1, -1, 1) must shrink to a
        // point in x and y, with positive z towards the viewer.
        const V d = camera.projected(camera.center + V(1, -1, 1)) - camera.projected(camera.center);
        checks.check(std::fabs(d.x) < 1e-9 && std::fabs(d.y) < 1e-9 && d.z > 0,
                     "isometric view looks from the front, the right and above");
    }
    {
        ViewportCamera camera;
        camera.origin = {100, 100};
        camera.pitch = -std::numbers::pi / 2;
        // The plane Z = 0 is seen edge-on here. In doubles the cosine of this pitch is about
        // 6e-17, not 0, so a test for exact zero would not catch it.
        checks.check(std::isnan(camera.worldOnXY({5, 5}).x), "front view has no plane point under the pointer");
        const V point(3, 0, 7);
        const ViewPoint before = camera.screen(point);
        // The anchor cannot be held through worldOnXY here, since its NaN would spread into the
        // camera and fail the next check.
        camera.zoom(2, before);
        checks.check(apart(camera.screen(point), before) < 1e-9, "zoom in the front view keeps the anchor");
        const V up = camera.projected(camera.center + V(0, 0, 1)) - camera.projected(camera.center);
        checks.check(up.y > 0.99, "Z points up the front view");
    }
    {
        ViewportCamera camera;
        camera.center = V(10, 10, 0);
        camera.pitch = -0.4;
        const V pivot(30, -5, 0);
        const ViewPoint before = camera.screen(pivot);
        // The centre is compared exactly afterwards, so the shift that holds the pivot must not be
        // made by moving it.
        camera.orbit(40, 25, pivot);
        checks.check(apart(camera.screen(pivot), before) < 1e-9 && camera.center == V(10, 10, 0),
                     "orbit keeps the pivot in place");
    }
    {
        ViewportCamera camera;
        camera.scale = 5000;
        camera.zoom(10, {0, 0});
        checks.check(camera.scale == 10000, "zoom stops at 10000");
        ViewportCamera small;
        small.scale = 1;
        const ViewPoint anchor{250, 130};
        const V under = small.worldOnXY(anchor);
        // The scale stops at 0.001 instead of 1e-9, so the anchor holds only if the shift uses the
        // ratio really applied, not the requested factor.
        small.zoom(1e-9, anchor);
        const ViewPoint after = small.screen(under);
        checks.check(small.scale == 0.001 && apart(after, anchor) < 1e-9, "zoom stops at 0.001 keeping the anchor");
    }
    // With the present tables this is 27; each row added to the pitches adds two checks, each
    // ignored zoom one.
    return checks.passed();
}

}  // namespace qv
