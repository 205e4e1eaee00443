// The perspective camera of the 3D views: orbits about a target point as a turntable about Z, pans and
// zooms, and frames a box from a direction. No Qt: the mesh view turns pointer events into these calls.
#pragma once

#include <array>

namespace qv {

// A point or direction in model space (mm, Z up).
struct Vec3 {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// Column-major 4 × 4 matrix, as OpenGL reads it: element (row r, column c) at [c * 4 + r].
using Mat4 = std::array<float, 16>;

// The camera sits at `distance` from `target` in the direction given by `azimuth` (radians about +Z from
// +X) and `elevation` (radians above the XY plane, within ±π/2). Its up vector is the direction of
// increasing elevation, so Z stays up on screen at every angle short of straight down or up, where the
// azimuth alone decides which way is up.
class TurntableCamera {
public:
    static constexpr double fieldOfView = 60.0;   // vertical, degrees
    static constexpr double nearPlane = 0.1;      // mm
    static constexpr double farPlane = 100000.0;  // mm
    static constexpr double orbitPerPixel = 0.01;  // radians per pixel dragged
    static constexpr double zoomPerStep = 1.1;    // distance factor per wheel step of 120 units

    Vec3 target;
    double distance = 100;
    double azimuth = 0;
    double elevation = 0;

    Vec3 eye() const;
    // Unit vectors: from the eye to the target, and the screen's up and right.
    Vec3 forward() const;
    Vec3 up() const;
    Vec3 right() const;

    // Looks at the centre of the box (min, max) from the direction (not necessarily unit) at 1.25 times the
    // box's largest extent; up picks the roll only when the direction is straight along Z. A zero
    // direction leaves the camera as it is.
    void frame(const Vec3& min, const Vec3& max, const Vec3& direction, const Vec3& upHint);
    // The oblique view from the front right, Z up ("Dom"), and the view straight down with +Y up ("Góra").
    void home(const Vec3& min, const Vec3& max) { frame(min, max, {1, -1, 1}, {0, 0, 1}); }
    void top(const Vec3& min, const Vec3& max) { frame(min, max, {0, 0, 1}, {0, 1, 0}); }

    // A drag of (dx, dy) pixels (screen y down): right turns the model to the right about Z through the
    // target, down tilts the view to look more from above.
    void orbit(double dx, double dy);
    // Moves the target with the pointer: the point at the target's depth follows a drag of (dx, dy)
    // pixels on a view `viewHeight` pixels high.
    void pan(double dx, double dy, double viewHeight);
    // Wheel steps (positive: away from the user, towards the model) divide the distance by zoomPerStep
    // each; the distance stays within 10 near planes and a tenth of the far plane.
    void zoom(double steps);

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(double aspect) const;
    // Where a point lands on a view of that size in pixels (x right, y down); nothing behind the eye.
    bool project(const Vec3& point, double width, double height, double& px, double& py) const;
};

}  // namespace qv
