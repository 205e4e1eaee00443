// The vertex value of every contour, toolpath and measurement.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// A point in millimetres with the bulge of the segment that starts at it: the tangent of a quarter of
// the arc's sweep, 0 = straight, positive = counter-clockwise.
struct V {
    double x = 0;
    double y = 0;
    double z = 0;
    double bulge = 0;

    constexpr V() = default;
    constexpr V(double x_, double y_, double z_ = 0, double bulge_ = 0) : x(x_), y(y_), z(z_), bulge(bulge_) {}

    friend constexpr bool operator==(const V&, const V&) = default;

    // Arithmetic acts on x, y and z; the result never carries a bulge.
    friend constexpr V operator+(const V& a, const V& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
    friend constexpr V operator-(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
    friend constexpr V operator*(const V& a, double s) { return V(a.x * s, a.y * s, a.z * s); }

    // Planar length; z is ignored.
    double length() const { return std::hypot(x, y); }
    // Length in space, z included.
    double length3() const { return std::sqrt(x * x + y * y + z * z); }

    // "x,y,z" with the document number text; the bulge is never written.
    std::string string() const;

    // Two or three comma-separated finite numbers (each trimmed); z and bulge 0.
    static std::optional<V> parse(std::string_view text);
};

// Planar cross product a.x*b.y - a.y*b.x.
inline double cross(const V& a, const V& b) { return a.x * b.y - a.y * b.x; }

}  // namespace qv
