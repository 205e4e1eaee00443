// The axis-aligned bounding box of a set of drawing objects, in drawing coordinates.
#include "document/ObjectBounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "document/EditLimits.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// A box growing around the points it is given.
struct Extent {
    std::optional<Bounds> box;
    void add(const V& p) {
        if (!box) {
            box = Bounds{p, p};
            return;
        }
        box->lo.x = std::min(box->lo.x, p.x);
        box->lo.y = std::min(box->lo.y, p.y);
        box->hi.x = std::max(box->hi.x, p.x);
        box->hi.y = std::max(box->hi.y, p.y);
    }
};

// Whether the angle lies on the arc that starts at start and turns by the signed sweep (radians).
bool onSweep(double angle, double start, double sweep) {
    constexpr double turn = 2 * std::numbers::pi;
    const double from = sweep >= 0 ? start : start + sweep;
    double offset = std::fmod(angle - from, turn);
    if (offset < 0) offset += turn;
    return offset <= std::fabs(sweep);
}

// The angles (object coordinates) at which a circle's image under the matrix reaches its leftmost,
// rightmost, lowest and highest points: where the derivative of the transformed x (y) by the angle is 0.
std::array<double, 4> extremeAngles(const Matrix& m) {
    const double x = std::atan2(m[4], m[0]), y = std::atan2(m[5], m[1]);
    return {x, x + std::numbers::pi, y, y + std::numbers::pi};
}

// The box of a vertex outline whose bulge segments are arcs: every vertex and, on every arc, the points
// where its image under the matrix turns in x or y. Nothing when an arc is too large for doubles.
std::optional<Bounds> outlineBounds(const std::vector<V>& vs, bool closed, const Matrix& m) {
    Extent extent;
    const std::array<double, 4> extremes = extremeAngles(m);
    for (size_t i = 0; i < vs.size(); ++i) {
        const V& a = vs[i];
        extent.add(transform(a, m));
        if (!closed && i + 1 == vs.size()) break;
        const V& b = vs[(i + 1) % vs.size()];
        // The same test as the sampling: a tiny bulge or a vanishing chord is a straight segment.
        if (std::fabs(a.bulge) < 1e-12 || std::hypot(b.x - a.x, b.y - a.y) < 1e-10) continue;
        const BulgeArc arc = bulgeArc(a, b);
        if (!std::isfinite(arc.centre.x) || !std::isfinite(arc.centre.y) || !std::isfinite(arc.radius) ||
            !std::isfinite(arc.sweep))
            return std::nullopt;
        for (const double angle : extremes) {
            if (!onSweep(angle, arc.start, arc.sweep)) continue;
            double t = arc.sweep != 0 ? (angle - arc.start) / arc.sweep : 0;
            t -= std::floor(t);
            extent.add(transform(V(arc.centre.x + arc.radius * std::cos(angle),
                                   arc.centre.y + arc.radius * std::sin(angle), a.z + (b.z - a.z) * t),
                                 m));
        }
    }
    return extent.box;
}

}  // namespace

std::optional<Bounds> bounds(const Shape& shape) { return bounds(shape, identity); }

std::optional<Bounds> bounds(const Shape& shape, const Matrix& after) {
    // The coarsest sampling tells whether the object is drawable at all and gives its first point.
    const std::vector<V> first = shape.sampled(2);
    if (first.empty()) return std::nullopt;
    const Matrix m = multiplied(after, *matrix(shape.node()));
    const std::string kind = shape.kind();
    std::optional<Bounds> box;
    const std::optional<V> c = kind == "circle" ? shape.center() : std::nullopt;
    const std::optional<double> d = c ? shape.diameter() : std::nullopt;
    if (d && std::isfinite(*d) && *d > 0) {
        // An ellipse under the matrix: half extents r·|row| of its x and y rows.
        const double r = *d / 2;
        const V centre = transform(*c, m);
        const double rx = r * std::hypot(m[0], m[4]), ry = r * std::hypot(m[1], m[5]);
        box = Bounds{V(centre.x - rx, centre.y - ry), V(centre.x + rx, centre.y + ry)};
    } else if (kind != "spline") {
        box = outlineBounds(shape.vertices(), shape.closed(), m);
    }
    if (!box) {
        // Splines (and arcs too large to place) by their drawn samples.
        Extent extent;
        for (const V& p : shape.sampled()) extent.add(transform(p, after));
        box = extent.box;
        if (!box) return std::nullopt;
    }
    // The corners carry the z and bulge of the first point.
    V lo = first.front(), hi = first.front();
    lo.x = box->lo.x;
    lo.y = box->lo.y;
    hi.x = box->hi.x;
    hi.y = box->hi.y;
    return Bounds{lo, hi};
}

bool withinDrawingLimit(const Shape& shape, const Matrix& after) {
    const std::optional<Bounds> box = bounds(shape, after);
    return !box || (belowLimit(box->lo.x) && belowLimit(box->lo.y) && belowLimit(box->hi.x) && belowLimit(box->hi.y));
}

Bounds bounds(const Project& project, const std::set<std::string>& ids) {
    std::optional<Bounds> box;
    for (const Shape& shape : project.shapes()) {
        if (!ids.contains(shape.id())) continue;
        const std::optional<Bounds> own = bounds(shape);
        if (!own) continue;
        if (!box) {
            box = own;
            continue;
        }
        box->lo.x = std::min(box->lo.x, own->lo.x);
        box->lo.y = std::min(box->lo.y, own->lo.y);
        box->hi.x = std::max(box->hi.x, own->hi.x);
        box->hi.y = std::max(box->hi.y, own->hi.y);
    }
    if (!box) throw CAMError(std::string(noBoundsMessage));
    return *box;
}

}  // namespace qv
