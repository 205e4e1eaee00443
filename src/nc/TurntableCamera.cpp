// The turntable camera of the 3D views.
#include "nc/TurntableCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Holds a camera as a target, a distance and two angles, and derives the rest from them on each
// call: forward(), up() and right() give the axes, eye() steps back from the target, and the
// matrices and project() build on these. frame(), orbit(), pan() and zoom() change just those four
// values, so there is no cached matrix to refresh. project() repeats the matrices' geometry in
// double precision, so a change to one has to be made in the other.
Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr double halfPi = std::numbers::pi / 2;

// Eye-to-target distance that keeps a few near planes between the eye and the target.
double clampedDistance(double distance) {
    // std::clamp would let a NaN through, so non-finite values are replaced first; the others are
    // held between 1 and 10000 mm.
    if (!std::isfinite(distance)) return 100;
    return std::clamp(distance, 10 * TurntableCamera::nearPlane, TurntableCamera::farPlane / 10);
}

}  // namespace

Vec3 TurntableCamera::forward() const {
    return {-std::cos(elevation) * std::cos(azimuth), -std::cos(elevation) * std::sin(azimuth), -std::sin(elevation)};
}

// Stays defined at the poles: elevation π/2 with azimuth -π/2 gives (0, 1, 0), the +Y up of the
// top view.
Vec3 TurntableCamera::up() const {
    return {-std::sin(elevation) * std::cos(azimuth), -std::sin(elevation) * std::sin(azimuth), std::cos(elevation)};
}

Vec3 TurntableCamera::right() const { return cross(forward(), up()); }

Vec3 TurntableCamera::eye() const { return target - forward() * distance; }

void TurntableCamera::frame(const Vec3& min, const Vec3& max, const Vec3& direction, const Vec3& upHint) {
    const double length = std::sqrt(dot(direction, direction));
    if (!(length > 0) || !std::isfinite(length)) return;
    const Vec3 d = direction * (1 / length);
    // Rounding can push d.z slightly past 1, for which asin would return NaN.
    elevation = std::asin(std::clamp(d.z, -1.0, 1.0));
    if (std::hypot(d.x, d.y) > 1e-9) {
        azimuth = std::atan2(d.y, d.x);
    } else {
        // Straight along Z: the azimuth whose up vector points along the hint's XY part.
        const double s = d.z > 0 ? 1 : -1;
        azimuth = std::hypot(upHint.x, upHint.y) > 1e-12 ? std::atan2(-s * upHint.y, -s * upHint.x) : -halfPi;
    }
    target = (min + max) * 0.5;
    const double extent = std::max({max.x - min.x, max.y - min.y, max.z - min.z});
    distance = clampedDistance(1.25 * extent);
}

void TurntableCamera::orbit(double dx, double dy) {
    // The remainder keeps the azimuth within ±π however long the dragging goes on.
    azimuth = std::remainder(azimuth - dx * orbitPerPixel, 2 * std::numbers::pi);
    elevation = std::clamp(elevation + dy * orbitPerPixel, -halfPi, halfPi);
}

void TurntableCamera::pan(double dx, double dy, double viewHeight) {
    if (!(viewHeight > 0)) return;
    // Model millimetres per pixel at the target's depth. At distance 100 the 60° view is 2 × 100 ×
    // tan 30° ≈ 115.5 mm high, so 600 pixels give about 0.19 mm each.
    const double perPixel = 2 * distance * std::tan(fieldOfView * std::numbers::pi / 360) / viewHeight;
    // The target moves against the drag so that the model follows the pointer; dy is added because
    // screen y runs down.
    target = target - right() * (dx * perPixel) + up() * (dy * perPixel);
}

void TurntableCamera::zoom(double steps) { distance = clampedDistance(distance / std::pow(zoomPerStep, steps)); }

Mat4 TurntableCamera::viewMatrix() const {
    const Vec3 f = forward(), s = right(), u = up(), e = eye();
    Mat4 m{};
    // Eye space looks along -Z, hence the negated forward vector as the third row.
    const Vec3 rows[3] = {s, u, f * -1.0};
    for (int r = 0; r < 3; ++r) {
        m[0 * 4 + r] = static_cast<float>(rows[r].x);
        m[1 * 4 + r] = static_cast<float>(rows[r].y);
        m[2 * 4 + r] = static_cast<float>(rows[r].z);
        m[3 * 4 + r] = static_cast<float>(-dot(rows[r], e));
    }
    m[15] = 1;
    return m;
}

Mat4 TurntableCamera::projectionMatrix(double aspect) const {
    const double f = 1 / std::tan(fieldOfView * std::numbers::pi / 360);
    const double a = aspect > 0 ? aspect : 1;
    Mat4 m{};
    m[0] = static_cast<float>(f / a);
    m[5] = static_cast<float>(f);
    // Together with m[14] this maps the near plane to depth -1 and the far plane to +1 after the
    // division by w, which m[11] sets to the eye depth.
    m[10] = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
    m[11] = -1;
    m[14] = static_cast<float>(2 * farPlane * nearPlane / (nearPlane - farPlane));
    return m;
}

bool TurntableCamera::project(const Vec3& point, double width, double height, double& px, double& py) const {
    // In eye space the camera looks along -Z; the projection only needs the depth and the two offsets.
    const Vec3 rel = point - eye();
    const double depth = dot(rel, forward());
    // px and py stay untouched when this returns false.
    if (!(depth > 0)) return false;
    const double f = 1 / std::tan(fieldOfView * std::numbers::pi / 360);
    const double aspect = height > 0 ? width / height : 1;
    const double ndcX = f / aspect * dot(rel, right()) / depth;
    const double ndcY = f * dot(rel, up()) / depth;
    px = (ndcX + 1) / 2 * width;
    py = (1 - ndcY) / 2 * height;
    return true;
}

}  // namespace qv
