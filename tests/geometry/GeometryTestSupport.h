// Shapes and record handling shared by the geometry kernel tests.
#pragma once

#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <numbers>
#include <vector>

#include "document/V.h"
#include "geometry/RCGeometry.h"
#include "TestSupport.h"

namespace qv::test {

// A unique_ptr skips its deleter when it holds null, so a call that returned no record is not
// passed to the free function.
struct RecordFree {
    void operator()(RCGeometryResult* r) const { rc_geometry_free(r); }
};
using Record = std::unique_ptr<RCGeometryResult, RecordFree>;

// A path set in the interface's array form.
struct PathSet {
    std::vector<RCPoint> points;
    // Ring i covers the points from offsets[i] up to, but not including, offsets[i + 1]. The
    // leading 0 must stay, since pathCount() subtracts it.
    std::vector<int32_t> offsets{0};

    PathSet() = default;
    PathSet(std::initializer_list<std::vector<RCPoint>> rings) {
        for (const auto& r : rings) add(r);
    }
    // Rings are taken as given, even too short or repeated ones, so that tests can send bad input.
    // Adding four points and then three gives offsets 0, 4, 7.
    PathSet& add(const std::vector<RCPoint>& ring) {
        points.insert(points.end(), ring.begin(), ring.end());
        offsets.push_back(static_cast<int32_t>(points.size()));
        return *this;
    }
    int32_t pointCount() const { return static_cast<int32_t>(points.size()); }
    int32_t pathCount() const { return static_cast<int32_t>(offsets.size() - 1); }
};

// An axis-aligned square, counter-clockwise unless cw.
inline std::vector<RCPoint> squarePoints(double x0, double y0, double size, bool cw = false) {
    std::vector<RCPoint> r{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    // Swapping the second and fourth corners reverses the direction and keeps the starting point.
    if (cw) std::swap(r[1], r[3]);
    return r;
}

inline std::vector<V> square(double x0, double y0, double size, bool cw = false) {
    std::vector<V> out;
    for (const RCPoint& p : squarePoints(x0, y0, size, cw)) out.emplace_back(p.x, p.y);
    return out;
}

// A regular n-gon of radius r around (cx, cy), counter-clockwise.
inline std::vector<V> circle(double cx, double cy, double r, int n) {
    std::vector<V> out;
    for (int i = 0; i < n; ++i) {
        // The angle stops one step short of a full turn, so the first point is not repeated at the
        // end.
        const double t = 2 * std::numbers::pi * i / n;
        out.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return out;
}

inline Record offsetOf(const PathSet& s, double delta, double tolerance = 0.002) {
    return Record(rc_geometry_offset(s.points.data(), s.pointCount(), s.offsets.data(), s.pathCount(), delta, tolerance));
}

inline Record pocketOf(const PathSet& s, double radius, double step, int32_t passes = 10000, double tolerance = 0.002) {
    return Record(rc_geometry_pocket(s.points.data(), s.pointCount(), s.offsets.data(), s.pathCount(), passes, radius,
                                     step, tolerance));
}

// The codes, as the Boolean tests show, are 1 for union, 2 for difference, 3 for intersection and
// 4 for symmetric difference.
inline Record booleanOf(int32_t op, const PathSet& a, const PathSet& b) {
    return Record(rc_geometry_boolean(op, a.points.data(), a.pointCount(), a.offsets.data(), a.pathCount(),
                                      b.points.data(), b.pointCount(), b.offsets.data(), b.pathCount()));
}

// Signed area of ring i of a record.
inline double ringArea(const RCGeometryResult& r, int32_t i) {
    double sum = 0;
    const int32_t from = r.offsets[i], to = r.offsets[i + 1], n = to - from;
    for (int32_t k = 0; k < n; ++k) {
        const RCPoint& a = r.points[from + k];
        // The modulo joins the last point back to the first. The sum is positive for a
        // counter-clockwise ring.
        const RCPoint& b = r.points[from + (k + 1) % n];
        sum += a.x * b.y - a.y * b.x;
    }
    return sum / 2;
}

// Region area of a record: outer boundaries minus holes, optionally of one pocket level only.
inline double regionArea(const RCGeometryResult& r, int32_t level = INT32_MIN) {
    // The default level means all rings; -1 could not serve, as plain offsets carry it. Signs come
    // from depth, not direction: squares of side 30, 20 and 10 nested in turn give 900 - 400 + 100
    // = 600.
    double sum = 0;
    for (int32_t i = 0; i < r.path_count; ++i)
        if (level == INT32_MIN || r.levels[i] == level)
            sum += (r.depths[i] % 2 ? -1 : 1) * std::fabs(ringArea(r, i));
    return sum;
}

// Even-odd point containment over all rings of a record (optionally one level).
inline bool contains(const RCGeometryResult& r, double x, double y, int32_t level = INT32_MIN) {
    bool inside = false;
    for (int32_t i = 0; i < r.path_count; ++i) {
        if (level != INT32_MIN && r.levels[i] != level) continue;
        const int32_t from = r.offsets[i], to = r.offsets[i + 1], n = to - from;
        // Starting j at the last point includes the closing edge.
        for (int32_t k = 0, j = n - 1; k < n; j = k++) {
            const RCPoint& a = r.points[from + k];
            const RCPoint& b = r.points[from + j];
            // An edge counts only if exactly one end lies above y. That skips horizontal edges, so
            // the division never meets a zero, and a vertex shared by two edges is not counted
            // twice when the ring passes through it.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

}  // namespace qv::test
