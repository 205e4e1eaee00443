// Objects of a DXF import that lie exactly on one another.
#include "interchange/DXFDuplicates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

namespace qv::dxfimport {

namespace {

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// A number on the hash's grid of 1e-6 (mm), far coarser than `near`, so that numbers that are near fall on
// one value but where they straddle a grid line; one value for both zeros.
std::uint64_t gridded(double value) {
    const double cell = std::nearbyint(value / 1e-6);
    return cell == 0 ? 0 : std::bit_cast<std::uint64_t>(cell);
}

std::uint64_t combine(std::uint64_t seed, double value) { return mix(seed ^ gridded(value)); }

// Two numbers of objects that lie on one another: equal but for the rounding of the arithmetic that made
// them (an arc's end at cos 90° is 3e-16, not 0), far below anything the document or a machine tells apart.
bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 + 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

bool samePlace(const V& p, const V& q) { return near(p.x, q.x) && near(p.y, q.y); }

struct Circle {
    double cx, cy, diameter;
};

// A circle object, or a closed polyline of two half circles turning the same way, as the circle it draws.
std::optional<Circle> circleOf(const ShapeView& s) {
    if (s.kind == Emission::Kind::circle) return Circle{s.points[0].x, s.points[0].y, s.extras[0]};
    if (s.kind != Emission::Kind::pline || !s.closed || s.points.size() != 2) return std::nullopt;
    const V& a = s.points[0];
    const V& b = s.points[1];
    if (!near(std::fabs(a.bulge), 1) || !near(b.bulge, a.bulge)) return std::nullopt;
    return Circle{(a.x + b.x) / 2, (a.y + b.y) / 2, std::hypot(b.x - a.x, b.y - a.y)};
}

bool samePolyline(std::span<const V> a, std::span<const V> b, bool closed) {
    const size_t n = a.size();
    if (b.size() != n) return false;
    // a's vertex i against b's vertex at(i), and a's segment i against b's segment (or, reversed, b's
    // segment run backwards, whose bulge is the opposite of its own).
    const auto matches = [&](auto at, auto segment, double sign) {
        const size_t segments = closed ? n : n - 1;
        for (size_t i = 0; i < n; ++i)
            if (!samePlace(a[i], b[at(i)])) return false;
        for (size_t i = 0; i < segments; ++i)
            if (!near(a[i].bulge, sign * b[segment(i)].bulge)) return false;
        return true;
    };
    if (!closed)
        return matches([](size_t i) { return i; }, [](size_t i) { return i; }, 1) ||
               matches([n](size_t i) { return n - 1 - i; }, [n](size_t i) { return n - 2 - i; }, -1);
    for (size_t r = 0; r < n; ++r) {
        if (!samePlace(a[0], b[r])) continue;
        if (matches([n, r](size_t i) { return (i + r) % n; }, [n, r](size_t i) { return (i + r) % n; }, 1)) return true;
        if (matches([n, r](size_t i) { return (r + n - i) % n; }, [n, r](size_t i) { return (r + 2 * n - i - 1) % n; }, -1))
            return true;
    }
    return false;
}

bool sameSpline(const ShapeView& a, const ShapeView& b) {
    const size_t n = a.points.size();
    if (a.degree != b.degree || b.points.size() != n || a.extras.size() != b.extras.size()) return false;
    const size_t knots = a.extras.size() - n;
    bool forward = true;
    for (size_t i = 0; i < n && forward; ++i) forward = samePlace(a.points[i], b.points[i]);
    for (size_t i = 0; i < a.extras.size() && forward; ++i) forward = near(a.extras[i], b.extras[i]);
    if (forward) return true;
    // Reversed: the points and weights backwards, the knots reflected within their span.
    for (size_t i = 0; i < n; ++i)
        if (!samePlace(a.points[i], b.points[n - 1 - i]) || !near(a.extras[knots + i], b.extras[knots + n - 1 - i])) return false;
    const double ends = b.extras[0] + b.extras[knots - 1];
    for (size_t i = 0; i < knots; ++i)
        if (!near(a.extras[i], ends - b.extras[knots - 1 - i])) return false;
    return true;
}

}  // namespace

std::uint64_t shapeHash(const ShapeView& s) {
    const std::uint64_t h = mix(s.layer);
    if (const std::optional<Circle> circle = circleOf(s)) return combine(combine(combine(h ^ 0xC1, circle->cx), circle->cy), circle->diameter);
    // The sums of the coordinates, which neither the direction nor the first vertex changes.
    double sx = 0, sy = 0;
    for (const V& p : s.points) {
        sx += p.x;
        sy += p.y;
    }
    const std::uint64_t kind = s.kind == Emission::Kind::pline ? (s.closed ? 0xB2 : 0xB3) : s.kind == Emission::Kind::points ? 0xA4 : 0xA5;
    return mix(combine(combine(h ^ kind, sx), sy) ^ (s.points.size() * 0x10001) ^ static_cast<std::uint64_t>(s.degree));
}

bool sameShape(const ShapeView& a, const ShapeView& b) {
    if (a.layer != b.layer) return false;
    const std::optional<Circle> ca = circleOf(a), cb = circleOf(b);
    if (ca || cb) return ca && cb && near(ca->cx, cb->cx) && near(ca->cy, cb->cy) && near(ca->diameter, cb->diameter);
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Emission::Kind::pline: return a.closed == b.closed && samePolyline(a.points, b.points, a.closed);
        case Emission::Kind::points:
            if (a.points.size() != b.points.size()) return false;
            for (size_t i = 0; i < a.points.size(); ++i)
                if (!samePlace(a.points[i], b.points[i])) return false;
            return true;
        case Emission::Kind::spline: return sameSpline(a, b);
        case Emission::Kind::circle: break;
    }
    return false;
}

std::uint64_t segmentHash(std::uint32_t layer, const V& from, const V& to) {
    // The ends' hashes added, which the direction does not change; the bulge by its size, which it does not
    // either (a segment run backwards has the opposite bulge).
    const std::uint64_t ends = combine(combine(0xE1, from.x), from.y) + combine(combine(0xE1, to.x), to.y);
    return combine(mix(layer) ^ ends, std::fabs(from.bulge));
}

bool sameSegment(const V& from, const V& to, const V& otherFrom, const V& otherTo) {
    return (samePlace(from, otherFrom) && samePlace(to, otherTo) && near(from.bulge, otherFrom.bulge)) ||
           (samePlace(from, otherTo) && samePlace(to, otherFrom) && near(from.bulge, -otherFrom.bulge));
}

}  // namespace qv::dxfimport
