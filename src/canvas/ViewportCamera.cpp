// The parallel-projection camera of the canvas.
#include "canvas/ViewportCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qv {

namespace {

constexpr double orbitRate = 0.008;  // radians per view point of drag
constexpr double minimumScale = 0.001;
constexpr double maximumScale = 10000;

}  // namespace

// The result is a copy of the camera's values, so later changes to the camera do not reach it.
ViewportCamera::Projection ViewportCamera::projection() const {
    Projection p;
    p.cosYaw = std::cos(yaw);
    p.sinYaw = std::sin(yaw);
    p.cosPitch = std::cos(pitch);
    p.sinPitch = std::sin(pitch);
    p.scale = scale;
    p.origin = origin;
    p.center = center;
    return p;
}

V ViewportCamera::projected(const V& p) const { return projection().projected(p); }

ViewPoint ViewportCamera::screen(const V& p) const { return projection().screen(p); }

V ViewportCamera::worldOnXY(ViewPoint p) const {
    const double c = std::cos(pitch);
    // With the plane seen edge-on, the division by the cosine below would blow up, so NaN reports
    // that no point can be given.
    if (std::fabs(c) <= 1e-9) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return V(nan, nan, 0);
    }
    const double a = (p.x - origin.x) / scale;
    const double b = (p.y - origin.y) / scale;
    // This undoes the pitch for a point with world z 0, whose height relative to the centre is
    // -center.z; the next line turns the yaw back.
    const double b2 = (b - std::sin(pitch) * center.z) / c;
    return V(center.x + a * std::cos(yaw) + b2 * std::sin(yaw), center.y - a * std::sin(yaw) + b2 * std::cos(yaw), 0);
}

void ViewportCamera::zoom(double factor, ViewPoint at) {
    if (!std::isfinite(factor) || !(factor > 0) || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const double newScale = std::max(std::min(scale * factor, maximumScale), minimumScale);
    // The ratio comes from the clamped scale, otherwise the anchor would drift at the limits.
    // Doubling scale 2 at x 100 with origin x 60 gives origin 20, and a point 20 mm right of the
    // centre stays at 100.
    const double ratio = newScale / scale;
    origin = ViewPoint{at.x - (at.x - origin.x) * ratio, at.y - (at.y - origin.y) * ratio};
    scale = newScale;
}

void ViewportCamera::orbit(double dx, double dy, std::optional<V> pivot) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return;
    // A non-finite pivot is dropped, and the view still turns, about its centre.
    if (pivot && !(std::isfinite(pivot->x) && std::isfinite(pivot->y) && std::isfinite(pivot->z))) pivot.reset();
    // The pivot's view point has to be taken before yaw and pitch change; the origin is then
    // shifted by however far the turn moved it.
    const ViewPoint before = pivot ? screen(*pivot) : ViewPoint{};
    yaw = std::fmod(yaw + orbitRate * dx, 2 * std::numbers::pi);
    pitch = std::max(std::min(pitch + orbitRate * dy, maximumPitch), minimumPitch);
    if (pivot) {
        const ViewPoint after = screen(*pivot);
        origin = ViewPoint{origin.x + (before.x - after.x), origin.y + (before.y - after.y)};
    }
}

void ViewportCamera::top() {
    yaw = 0;
    pitch = 0;
}

void ViewportCamera::isometric() {
    yaw = -std::numbers::pi / 4;
    pitch = -0.9553166181245092;  // -atan √2 as the named views give it
}

bool ViewportCamera::isTop() const { return std::fabs(yaw) < 1e-9 && std::fabs(pitch) < 1e-9; }

}  // namespace qv
