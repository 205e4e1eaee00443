// Objects of a DXF import that lie exactly on one another.
#include "interchange/DXFDuplicates.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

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

// A point on the hash's grid.
std::uint64_t pointHash(const V& p) { return combine(combine(0xE1, p.x), p.y); }

// A segment between two points whose hashes are given, with the size of its bulge: the same whichever end
// it is run from (a segment run backwards has the opposite bulge).
std::uint64_t segmentOf(std::uint64_t from, std::uint64_t to, double bulge) {
    return combine(mix(std::min(from, to)) ^ std::max(from, to), std::fabs(bulge));
}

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

// The vertex of a closed polyline a that the turns of b are tried from: a[0], unless b holds its place
// more than a few times (a polyline that runs back and forth over its vertices), then the vertex whose
// place b holds the fewest times, so that few turns are tried, each up to the first vertex that differs.
size_t anchorOf(std::span<const V> a, std::span<const V> b) {
    size_t places = 0;
    for (const V& p : b) places += samePlace(a[0], p) ? 1 : 0;
    if (places <= 4) return 0;
    std::unordered_map<std::uint64_t, size_t> held;
    for (const V& p : b) ++held[pointHash(p)];
    size_t anchor = 0, fewest = SIZE_MAX;
    for (size_t i = 0; i < a.size() && fewest > 1; ++i) {
        const auto found = held.find(pointHash(a[i]));
        const size_t count = found == held.end() ? 0 : found->second;
        if (count < fewest) {
            fewest = count;
            anchor = i;
        }
    }
    return anchor;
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
    // Every place r where b holds a's anchor vertex j: b from there on, forwards (a's vertex i on b's
    // i + shift) and backwards (on b's back − i).
    const size_t j = anchorOf(a, b);
    for (size_t r = 0; r < n; ++r) {
        if (!samePlace(a[j], b[r])) continue;
        const size_t shift = (r + n - j) % n, back = (r + j) % n;
        if (matches([n, shift](size_t i) { return (i + shift) % n; }, [n, shift](size_t i) { return (i + shift) % n; }, 1))
            return true;
        if (matches([n, back](size_t i) { return (back + n - i) % n; }, [n, back](size_t i) { return (back + 2 * n - i - 1) % n; }, -1))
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
    // Each vertex and each segment hashed on its own and the hashes added: neither the direction nor the
    // first vertex of a closed polyline changes the sum, and objects through other points, or through the
    // same points in another order, give other sums (a sum of the coordinates themselves would be one for
    // every copy of an object turned or sheared about its centroid).
    // A point list has no segments; a closed polyline's last one runs back to its first vertex.
    const bool joined = s.kind != Emission::Kind::points;
    const bool bulges = s.kind == Emission::Kind::pline;
    const size_t n = s.points.size();
    std::uint64_t vertices = 0, segments = 0, first = 0, previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::uint64_t here = pointHash(s.points[i]);
        vertices += here;
        if (i == 0) first = here;
        if (i > 0 && joined) segments += segmentOf(previous, here, bulges ? s.points[i - 1].bulge : 0);
        previous = here;
    }
    if (bulges && s.closed && n > 0) segments += segmentOf(previous, first, s.points[n - 1].bulge);
    const std::uint64_t kind = s.kind == Emission::Kind::pline ? (s.closed ? 0xB2 : 0xB3) : s.kind == Emission::Kind::points ? 0xA4 : 0xA5;
    return mix(mix(h ^ kind ^ (n * 0x10001) ^ (static_cast<std::uint64_t>(s.degree) << 40)) + vertices) + segments;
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
    return mix(layer) ^ segmentOf(pointHash(from), pointHash(to), from.bulge);
}

bool sameSegment(const V& from, const V& to, const V& otherFrom, const V& otherTo) {
    return (samePlace(from, otherFrom) && samePlace(to, otherTo) && near(from.bulge, otherFrom.bulge)) ||
           (samePlace(from, otherTo) && samePlace(to, otherFrom) && near(from.bulge, -otherFrom.bulge));
}

}  // namespace qv::dxfimport
