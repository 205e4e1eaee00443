// The parallel-projection camera of the canvas: world millimetres to view points and back.
#pragma once

#include <optional>

#include "document/V.h"

namespace qv {

// A point of the canvas view in points; the origin is the bottom-left corner and y grows upward.
struct ViewPoint {
    double x = 0;
    double y = 0;
    friend constexpr bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// The width and height of the canvas view in points.
struct ViewSize {
    double width = 0;
    double height = 0;
};

// An orthographic view: the world turned by yaw about Z and by pitch about the view's horizontal axis
// around `center`, scaled by `scale` view points per mm and shown with `center` at `origin`. Yaw 0 and
// pitch 0 look straight down on the XY plane, where all drafting happens.
struct ViewportCamera {
    // 85° past the top view.
    static constexpr double maximumPitch = 1.4835298641951802;
    // The view from below.
    static constexpr double minimumPitch = -3.141592653589793;

    double scale = 2;         // view points per mm, 0.001 … 10,000 through zoom
    ViewPoint origin{60, 60}; // where center is shown
    V center{};               // world point (mm) the view turns about; bulge unused
    double yaw = 0;           // radians about world Z
    double pitch = 0;         // radians; -π/2 looks from the front with Z up, -π from below

    // The world point in camera coordinates (mm, unscaled): x right, y up the view, z towards the viewer.
    V projected(const V& p) const;
    // The view point of a world point.
    ViewPoint screen(const V& p) const;
    // The point of the plane Z = 0 under a view point; x and y are NaN when that plane is seen edge-on.
    V worldOnXY(ViewPoint p) const;

    // Scales by the factor (result kept within 0.001 … 10,000) with the world point under `at` kept in
    // place; a factor that is not finite or not above 0, or an anchor that is not finite, changes nothing.
    void zoom(double factor, ViewPoint at);
    // Turns by a drag of dx, dy view points (0.008 rad per point): yaw keeps the sign of its sum when
    // reduced modulo 2π, pitch stops at minimumPitch and maximumPitch. A finite pivot keeps its view point.
    // Non-finite drags change nothing.
    void orbit(double dx, double dy, std::optional<V> pivot = std::nullopt);

    // Yaw and pitch 0; scale, origin and centre stay.
    void top();
    // Yaw -π/4 and pitch -atan √2: seen from the front, the right and above.
    void isometric();
    bool isTop() const;

    // The rotation of this camera with its sines and cosines worked out once, for loops over many points;
    // gives exactly what the camera's own projected and screen give. Valid until the camera changes.
    struct Projection {
        double cosYaw = 1, sinYaw = 0, cosPitch = 1, sinPitch = 0;
        double scale = 2;
        ViewPoint origin{60, 60};
        V center{};

        V projected(const V& p) const {
            const double dx = p.x - center.x, dy = p.y - center.y, dz = p.z - center.z;
            const double x1 = dx * cosYaw - dy * sinYaw;
            const double y1 = dx * sinYaw + dy * cosYaw;
            return V(x1, y1 * cosPitch - dz * sinPitch, dz * cosPitch + y1 * sinPitch);
        }
        ViewPoint screen(const V& p) const {
            const V q = projected(p);
            return ViewPoint{origin.x + scale * q.x, origin.y + scale * q.y};
        }
        friend bool operator==(const Projection&, const Projection&) = default;
    };
    Projection projection() const;
};

}  // namespace qv
