// Sketch primitives of drawing objects: conversion, intersections, parameters, pieces and write-back.
#include "sketch/SketchPrim.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/FreshIDs.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/PolylineKinds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/SketchPlane.h"

namespace qv {

namespace {

using SketchPlane::kTwoPi;
using SketchPlane::planarDistance;

bool finitePoint(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Written so that a NaN radius fails as well, and a zero or negative radius is refused; z is not
// looked at. forEachSegmentPrim and finiteOnly use this as their last gate before a primitive
// reaches the caller.
bool finitePrim(const SketchPrim& p) {
    if (p.kind == SketchPrim::Kind::line) return finitePoint(p.a) && finitePoint(p.b);
    return finitePoint(p.c) && std::isfinite(p.r) && p.r > 0 && std::isfinite(p.start) && std::isfinite(p.sweep);
}

// The axis-aligned box that holds a primitive (an arc's whole circle), widened by a margin that covers
// the 1e-6 mm acceptance of a crossing and rounding.
struct Box {
    double minX, minY, maxX, maxY;
};

// Taking the whole circle for an arc keeps the box cheap and can only make it too large, which
// costs an extra intersection test but loses no crossing.
Box boxOf(const SketchPrim& p) {
    Box box{};
    if (p.kind == SketchPrim::Kind::line) {
        box = {std::min(p.a.x, p.b.x), std::min(p.a.y, p.b.y), std::max(p.a.x, p.b.x), std::max(p.a.y, p.b.y)};
    } else {
        box = {p.c.x - p.r, p.c.y - p.r, p.c.x + p.r, p.c.y + p.r};
    }
    // The second term grows with the coordinates because rounding does: at 1000 mm the margin is
    // 1e-5 + 1e-6 = 1.1e-5 mm.
    const double margin =
        1e-5 + 1e-9 * std::max({std::fabs(box.minX), std::fabs(box.minY), std::fabs(box.maxX), std::fabs(box.maxY)});
    return {box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
}

// A cutter primitive with its index in the trimmed shape's own list (-1 for other objects).
struct Cutter {
    SketchPrim prim;
    Box box;
    long own;
};

// Boxes that merely touch count as overlapping.
bool overlaps(const Box& a, const Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The cutters by position: a square grid over all their boxes with about one cell per cutter. A cutter
// is listed in every cell its box covers, or, when that would be more than 64 cells, among the wide
// cutters that every query visits. Only cutters whose boxes overlap the query box are reported, each
// once; boxes that do not overlap cannot hold a crossing. A query stamps the cutters it visits in the
// grid's own scratch, so one thread at a time queries one grid.
class CutterGrid {
public:
    // Keeps a reference to the list, so the list must outlive the grid and must not grow or be
    // reordered afterwards: cells, wide list and stamps all hold indices into it.
    explicit CutterGrid(const std::vector<Cutter>& cutters) : cutters_(cutters), stamps_(cutters.size(), 0) {
        bool finite = !cutters.empty();
        Box all{INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const Cutter& c : cutters) {
            finite = finite && std::isfinite(c.box.minX) && std::isfinite(c.box.minY) && std::isfinite(c.box.maxX) &&
                     std::isfinite(c.box.maxY);
            all = {std::min(all.minX, c.box.minX), std::min(all.minY, c.box.minY), std::max(all.maxX, c.box.maxX),
                   std::max(all.maxY, c.box.maxY)};
        }
        cellW_ = (all.maxX - all.minX);
        cellH_ = (all.maxY - all.minY);
        // The extent can overflow to infinity even when each box is finite. In that case, and for
        // an empty list, no cells are made and each query scans the wide list instead.
        if (!finite || !std::isfinite(cellW_) || !std::isfinite(cellH_)) {
            for (size_t i = 0; i < cutters.size(); ++i) wide_.push_back(i);
            return;
        }
        // Ten cutters give a side of 4, thus 16 cells; the cap of 1024 bounds the grid at about a
        // million cells however long the list is.
        side_ = static_cast<long>(std::clamp(std::ceil(std::sqrt(static_cast<double>(cutters.size()))), 1.0, 1024.0));
        origin_ = all;
        // The lower limit keeps the division in cellIndex defined if an extent were zero.
        cellW_ = std::max(cellW_ / static_cast<double>(side_), 1e-300);
        cellH_ = std::max(cellH_ / static_cast<double>(side_), 1e-300);
        cells_.resize(static_cast<size_t>(side_ * side_));
        for (size_t i = 0; i < cutters.size(); ++i) {
            const auto [x0, y0, x1, y1] = cellsOf(cutters[i].box);
            // A box over 8 by 8 cells is still listed in its cells, one over 9 by 8 goes to the
            // wide list. This stops a few long lines from filling the grid with entries.
            if ((x1 - x0 + 1) * (y1 - y0 + 1) > 64) {
                wide_.push_back(i);
                continue;
            }
            for (long x = x0; x <= x1; ++x)
                for (long y = y0; y <= y1; ++y) cells_[static_cast<size_t>(x * side_ + y)].push_back(i);
        }
    }

    // Visits the wide cutters first and then goes cell by cell, so the order of visits is not the
    // order of the list; cutParameters sorts what it collects.
    template <class Visit>
    void forEachNear(const Box& box, Visit visit) const {
        // A new stamp makes all marks of earlier queries stale without clearing the array. The
        // marks start at 0 and the first query uses 1, so nothing looks visited at the outset.
        ++stamp_;
        // Wide cutters are listed in no cell, so they need no stamp to be visited once.
        for (size_t i : wide_)
            if (overlaps(cutters_[i].box, box)) visit(cutters_[i]);
        if (cells_.empty()) return;
        const auto [x0, y0, x1, y1] = cellsOf(box);
        for (long x = x0; x <= x1; ++x)
            for (long y = y0; y <= y1; ++y)
                for (size_t i : cells_[static_cast<size_t>(x * side_ + y)]) {
                    // A cutter that spans several cells turns up in each of them; the stamp lets
                    // only the first one through.
                    if (stamps_[i] == stamp_) continue;
                    stamps_[i] = stamp_;
                    // Sharing a cell does not mean that the boxes overlap, so the boxes themselves
                    // still decide.
                    if (overlaps(cutters_[i].box, box)) visit(cutters_[i]);
                }
    }

private:
    struct CellRange {
        long x0, y0, x1, y1;
    };
    // Clamps to the border cells: with origin 0, size 10 and side 4, the value 25 gives 2, -5
    // gives 0 and 99 gives 3. The clamping keeps the order of values, so two overlapping boxes
    // always share a cell, even when a query reaches outside the grid.
    long cellIndex(double value, double origin, double size) const {
        const double cell = std::floor((value - origin) / size);
        // The negated test also sends NaN to cell 0. Both limits are checked on the double,
        // because converting a value out of range to long is undefined.
        if (!(cell > 0)) return 0;
        return cell >= static_cast<double>(side_ - 1) ? side_ - 1 : static_cast<long>(cell);
    }
    CellRange cellsOf(const Box& box) const {
        return {cellIndex(box.minX, origin_.minX, cellW_), cellIndex(box.minY, origin_.minY, cellH_),
                cellIndex(box.maxX, origin_.minX, cellW_), cellIndex(box.maxY, origin_.minY, cellH_)};
    }

    const std::vector<Cutter>& cutters_;
    std::vector<std::vector<size_t>> cells_;
    std::vector<size_t> wide_;
    // Mutable because a query is const to its caller yet marks what it has visited.
    mutable std::vector<unsigned> stamps_;
    mutable unsigned stamp_ = 0;
    long side_ = 1;
    Box origin_{};
    double cellW_ = 1, cellH_ = 1;
};

}  // namespace

SketchPrim SketchPrim::line(V from, V to) {
    SketchPrim p;
    p.kind = Kind::line;
    p.a = V(from.x, from.y);
    p.b = V(to.x, to.y);
    return p;
}

SketchPrim SketchPrim::arc(V centre, double radius, double startAngle, double sweepAngle) {
    SketchPrim p;
    p.kind = Kind::arc;
    p.c = V(centre.x, centre.y);
    p.r = radius;
    p.start = startAngle;
    p.sweep = sweepAngle;
    return p;
}

// For an arc the angle moves with the sign of the sweep: start 0, sweep -π and t = 0.5 give the
// angle -π/2, the point straight below the centre.
V SketchPrim::point(double t) const {
    if (kind == Kind::line) return a + (b - a) * t;
    const double angle = start + sweep * t;
    return V(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
}

// On a line this is the projection onto its direction, so a point beside the line gets the
// parameter of its foot. On an arc only the direction from the centre counts, not the distance,
// and the result is never negative. Callers that need the point to lie on the primitive must
// compare it with point().
double SketchPrim::param(const V& p) const {
    if (kind == Kind::line) {
        const V d = b - a;
        // The lower limit on the squared length gives 0 rather than a division by zero for a line
        // without length.
        return ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / std::max(d.x * d.x + d.y * d.y, 1e-30);
    }
    const double phi = std::atan2(p.y - c.y, p.x - c.x);
    double f = sweep >= 0 ? phi - start : start - phi;
    // fmod keeps the sign of its argument, hence the shift below into [0, 2π). With an arc
    // starting at 350° and sweeping 40°, a point at 10° gives 10 - 350 = -340, then 20, and so the
    // parameter 0.5.
    f = std::fmod(f, kTwoPi);
    if (f < 0) f += kTwoPi;
    // Just short of a full turn counts as the start.
    if (kTwoPi - f < 1e-9 && f > std::fabs(sweep) + 1e-9) f = 0;
    return f / std::max(std::fabs(sweep), 1e-30);
}

// Accepts both directions of travel.
bool SketchPrim::isFullCircle() const { return kind == Kind::arc && std::fabs(std::fabs(sweep) - kTwoPi) < 1e-9; }

// The tolerance is a share of the primitive's length or sweep, not a distance, so it widens in
// millimetres on long primitives; cutParameters adds its own check in millimetres.
bool onPrim(const SketchPrim&, double t) { return t >= -1e-9 && t <= 1.000000001; }

namespace {

// Puts p0 + u·t into the circle's equation and solves A·t² + B·t + |w|² - r² = 0. For a line from
// (-5, 0) to (5, 0) and a circle of radius 3 about the origin, A = 100, B = -100 and D = 3600, so
// t is 0.2 and 0.8 and the points are (-3, 0) and (3, 0).
std::vector<V> lineCircle(const SketchPrim& line, const SketchPrim& circle) {
    const V p0 = line.a, p1 = line.b, c = circle.c;
    const double r = circle.r;
    const V u = p1 - p0, w = p0 - c;
    const double A = u.x * u.x + u.y * u.y;
    // A line with practically no length has no direction and would divide by zero below.
    if (A <= 1e-30) return {};
    const double B = 2 * (u.x * w.x + u.y * w.y);
    const double D = B * B - 4 * A * (w.x * w.x + w.y * w.y - r * r);
    // A discriminant within 1e-12 of zero counts as touching, and gives one point instead of none
    // or two nearly equal ones.
    if (D < -1e-12) return {};
    if (D <= 1e-12) return {p0 + u * (-B / (2 * A))};
    const double root = std::sqrt(D);
    return {p0 + u * ((-B - root) / (2 * A)), p0 + u * ((root - B) / (2 * A))};
}

}  // namespace

std::vector<V> carrierIntersections(const SketchPrim& a, const SketchPrim& b) {
    using K = SketchPrim::Kind;
    if (a.kind == K::line && b.kind == K::line) {
        const V d1 = a.b - a.a, d2 = b.b - b.a;
        // The cross product of the directions vanishes for parallel lines. Lines lying on top of
        // each other fall here too and report no crossing.
        const double k = d1.x * d2.y - d1.y * d2.x;
        if (std::fabs(k) <= 1e-15) return {};
        // Position of the crossing along a. For a from (0, 0) to (10, 0) and b from (4, -2) to (4,
        // 2), k is 40 and the cross product 16, so s = 0.4 and the point is (4, 0).
        const double s = cross(b.a - a.a, d2) / k;
        return {a.a + d1 * s};
    }
    if (a.kind == K::arc && b.kind == K::arc) {
        const double d = planarDistance(a.c, b.c);
        // Leaves out concentric circles (equal ones included), circles too far apart and circles
        // one inside the other. The slack of 1e-9 lets touching circles through despite rounding.
        if (!(d > 1e-12 && d <= a.r + b.r + 1e-9 && d >= std::fabs(a.r - b.r) - 1e-9)) return {};
        // m is the distance from a's centre to the common chord along the line of centres, h half
        // the chord. Radii 5 and 5 at distance 6 give m = 3 and h = 4.
        const double m = (a.r * a.r - b.r * b.r + d * d) / (2 * d);
        const V P = a.c + (b.c - a.c) * (m / d);
        // The slack above can make this difference slightly negative for touching circles, and the
        // square root would then be NaN.
        const double h = std::sqrt(std::max(a.r * a.r - m * m, 0.0));
        const V o(-(b.c.y - a.c.y) / d * h, (b.c.x - a.c.x) / d * h);
        if (h < 1e-12) return {P};
        return {P + o, P - o};
    }
    return a.kind == K::line ? lineCircle(a, b) : lineCircle(b, a);
}

namespace {

// The scale of a matrix that maps the plane by a uniform similarity; none for any other matrix.
std::optional<double> similarityScale(const Matrix& m) {
    // Any projective part is refused, by exact comparison.
    if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return std::nullopt;
    // The lengths of the images of the X and Y unit vectors. They must agree and stand at right
    // angles, so that circles stay circles: scaling by 2 and 2 gives 2, scaling by 2 and 1 gives
    // none. A mirroring passes, so callers must reverse sweeps themselves.
    const double sx = std::hypot(m[0], m[1]), sy = std::hypot(m[4], m[5]);
    if (!(sx > 1e-12 && std::fabs(sx - sy) < sx * 1e-8 && std::fabs(m[0] * m[4] + m[1] * m[5]) < sx * sy * 1e-8))
        return std::nullopt;
    return sx;
}

std::optional<SketchPrims> finiteOnly(SketchPrims result) {
    // Geometry beyond the range of doubles cannot be cut or written back.
    for (const SketchPrim& p : result.prims)
        if (!finitePrim(p)) return std::nullopt;
    return result;
}

}  // namespace

namespace {

// Calls f with the primitive of every segment of the vertices, in order (segments shorter than 1e-12
// are left out), under a matrix of uniform scale sx; false when a primitive is not finite.
template <typename F>
bool forEachSegmentPrim(const V* v, size_t count, bool closed, const Matrix& m, double sx, F&& f) {
    auto flat = [&](const V& p) {
        const V q = transform(p, m);
        return V(q.x, q.y);
    };
    // A negative determinant means the matrix mirrors the plane, which turns counter-clockwise
    // arcs into clockwise ones.
    const bool mirrored = m[0] * m[5] - m[1] * m[4] < 0;
    // A closed list has one more segment, from the last vertex back to the first. For an open list
    // count must be at least 1, or the subtraction wraps around; both callers demand two vertices.
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        const V& from = v[i];
        const V& to = v[(i + 1) % count];
        // Measured before the matrix is applied. Because of these gaps the number of a primitive
        // need not match the number of its vertex.
        if (planarDistance(from, to) < 1e-12) continue;
        const double beta = from.bulge;
        SketchPrim prim;
        if (std::fabs(beta) < 1e-12) {
            prim = SketchPrim::line(flat(from), flat(to));
        } else {
            const V q = to - from;
            const V mid = (from + to) * 0.5;
            // The bulge is the tangent of a quarter of the sweep, and the centre lies on the
            // chord's perpendicular bisector. From (0, 0) to (2, 0) a bulge of 1 gives the factor
            // 0, centre (1, 0) and a half circle; a bulge of 0.4142 gives the factor 0.5, centre
            // (1, 1) and a quarter circle.
            const V local = mid + V(-q.y, q.x) * ((1 - beta * beta) / (4 * beta));
            const V centre = flat(local);
            const V start = flat(from);
            const double sweep = 4 * std::atan(beta);
            // The radius is measured in element coordinates and scaled, while the start angle is
            // taken between transformed points, so that a rotation or mirroring in the matrix is
            // already in it.
            prim = SketchPrim::arc(centre, sx * planarDistance(from, local),
                                   std::atan2(start.y - centre.y, start.x - centre.x), mirrored ? -sweep : sweep);
        }
        // Geometry beyond the range of doubles cannot be cut or written back.
        if (!finitePrim(prim)) return false;
        f(prim);
    }
    return true;
}

}  // namespace

std::optional<SketchPrims> polylinePrims(std::vector<V> v, bool closed, const Matrix& m) {
    SketchPrims result;
    if (!polylinePrimsInto(v, closed, m, result.prims)) return std::nullopt;
    result.closed = closed;
    return result;
}

bool polylinePrimsInto(std::span<const V> v, bool closed, const Matrix& m, std::vector<SketchPrim>& prims) {
    prims.clear();
    const std::optional<double> scale = similarityScale(m);
    if (!scale || v.size() < 2) return false;
    // A closed list may repeat its first vertex at the end. The repeat is dropped, since the wrap
    // to the first vertex closes the outline anyway: a square given as five points becomes four
    // vertices and four segments.
    if (closed && v.size() >= 4 && planarDistance(v.back(), v.front()) <= 1e-10) v = v.first(v.size() - 1);
    // The walk may fail after some primitives have been pushed, and vertices that all coincide
    // yield none; both cases must leave the list empty.
    if (!forEachSegmentPrim(v.data(), v.size(), closed, m, *scale, [&](const SketchPrim& prim) { prims.push_back(prim); }) ||
        prims.empty()) {
        prims.clear();
        return false;
    }
    return true;
}

std::optional<std::pair<V, V>> openPolylineEnds(std::span<const V> vertices, const Matrix& m) {
    const std::optional<double> scale = similarityScale(m);
    if (!scale || vertices.size() < 2) return std::nullopt;
    std::optional<SketchPrim> first, last;
    // Walks all the segments although only two matter, so that one segment that is not finite
    // refuses the polyline just as it does in polylinePrimsInto.
    if (!forEachSegmentPrim(vertices.data(), vertices.size(), false, m, *scale, [&](const SketchPrim& prim) {
            if (!first) first = prim;
            last = prim;
        }) ||
        !first)
        return std::nullopt;
    // Evaluated from the primitives rather than from the end vertices, so the points equal those
    // the full list would give, rounding and skipped short segments included.
    return std::pair<V, V>(first->point(0), last->point(1));
}

std::optional<SketchPrims> sketchPrims(const Shape& shape) {
    const std::optional<Matrix> read = matrix(shape.node());
    if (!read) return std::nullopt;
    const Matrix& m = *read;
    const std::optional<double> scale = similarityScale(m);
    if (!scale) return std::nullopt;

    const std::string kind = shape.kind();
    if (kind == "circle") {
        const auto centre = shape.center();
        const auto diameter = shape.diameter();
        if (!centre || !diameter || !(*diameter > 0)) return std::nullopt;
        const V q = transform(*centre, m);
        SketchPrims result;
        // The circle runs counter-clockwise from the +X side in drawing coordinates, whatever
        // rotation or mirroring the matrix holds; global parameter 0 is therefore its rightmost
        // point.
        result.prims.push_back(SketchPrim::arc(V(q.x, q.y), *scale * *diameter / 2, 0, kTwoPi));
        result.closed = true;
        return finiteOnly(std::move(result));
    }
    if (polylineKinds.contains(kind)) return polylinePrims(shape.vertices(), shape.closed(), m);
    return std::nullopt;
}

std::string unsupportedSketchMessage(const Shape& shape, std::string_view command) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"circle", "okrąg"}, {"pline", "polilinia"},         {"rect", "prostokąt"}, {"line", "linia"},
        {"arc", "łuk CamBam"}, {"points", "punkty"},          {"text", "tekst"},     {"script", "skrypt"},
        {"surface", "powierzchnia 3D"}, {"region", "region"},
    };
    const std::string kind = shape.kind();
    std::string name = kind;
    for (const auto& [k, polish] : names)
        if (kind == k) name = polish;
    std::string message = std::string(command) + ": obiekt #" + shape.id();
    // These four kinds are reported as unevenly scaled, any other kind as a type not supported. A
    // kind absent from the table above appears under its raw name.
    if (kind == "circle" || kind == "pline" || kind == "rect" || kind == "line")
        return message + " (" + name +
               ") jest przeskalowany nierównomiernie (np. okrąg zamieniony w elipsę). Takiej geometrii narzędzia "
               "szkicu nie zmieniają.";
    return message + " to " + name + " — tego typu CamBam narzędzia szkicu jeszcze nie obsługują.";
}

Shape requireEditable(const Project& project, const std::string& id) {
    return requireEditable(project, id, savedTabParents(project));
}

Shape requireEditable(const Project& project, const std::string& id, const std::unordered_set<std::string>& tabParents) {
    const Shape* shape = project.shape(id);
    if (!shape) throw CAMError("Brak obiektu.");
    if (tabParents.contains(id)) throw CAMError("Kontur #" + id + " ma zapisane pozycje mostków. Najpierw je wyczyść.");
    return *shape;
}

// Tests each primitive against nearby cutters, which are the primitives of the other visible
// objects and the object's own. A crossing at local parameter v of primitive k becomes k + v.
// Objects that sketchPrims cannot convert do not cut.
std::vector<double> cutParameters(const Project& project, const std::string& id, const std::vector<SketchPrim>& prims,
                                  bool closed) {
    const long n = static_cast<long>(prims.size());
    std::vector<Cutter> cutters;
    for (const Shape& other : project.shapes()) {
        if (other.hidden() || other.id() == id) continue;
        if (auto found = sketchPrims(other))
            for (const SketchPrim& p : found->prims) cutters.push_back({p, boxOf(p), -1});
    }
    for (long j = 0; j < n; ++j) cutters.push_back({prims[static_cast<size_t>(j)], boxOf(prims[static_cast<size_t>(j)]), j});

    // Built only once the list is complete, because the grid refers to it.
    const CutterGrid grid(cutters);
    std::vector<double> cuts;
    for (long k = 0; k < n; ++k) {
        const SketchPrim& P = prims[static_cast<size_t>(k)];
        grid.forEachNear(boxOf(P), [&](const Cutter& cutter) {
            if (cutter.own >= 0) {
                const long gap = std::labs(cutter.own - k);
                // Neighbours share an end point, which would otherwise be reported as a crossing
                // at each vertex. On a closed list the first and last primitives are neighbours
                // too, with a gap of n - 1.
                if (gap == 0 || gap == 1 || (closed && n > 2 && gap == n - 1)) return;
            }
            const SketchPrim& Q = cutter.prim;
            // The carriers run past the primitives, so a meeting point counts only if it lies on
            // both, first by parameter and then within 1e-6 mm of the nearest point of each.
            for (const V& X : carrierIntersections(P, Q)) {
                const double v = P.param(X), u = Q.param(X);
                if (!onPrim(P, v) || !onPrim(Q, u)) continue;
                if (planarDistance(P.point(std::clamp(v, 0.0, 1.0)), X) > 1e-6) continue;
                if (planarDistance(Q.point(std::clamp(u, 0.0, 1.0)), X) > 1e-6) continue;
                // Values just outside the primitive snap to its ends: on primitive 2, v = 0.25
                // gives 2.25 and v = 1.0000000005 gives 3.
                double cut = v < 0 ? static_cast<double>(k) : v >= 1 ? static_cast<double>(k + 1) : k + v;
                // On a closed list n and 0 are the same point, and one name for it lets the
                // merging below recognise duplicates.
                if (closed && cut >= static_cast<double>(n) - 1e-9) cut = 0;
                cuts.push_back(cut);
            }
        });
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> kept;
    // A crossing at a vertex is found from both primitives that meet there, and several objects
    // may cross at one point; cuts within 1e-7 of the last kept one are merged into it.
    for (double cut : cuts)
        if (kept.empty() || cut - kept.back() > 1e-7) kept.push_back(cut);
    return kept;
}

double nearestParameter(const std::vector<SketchPrim>& prims, const V& p) {
    double best = 0;
    double bestDistance = INFINITY;
    for (size_t i = 0; i < prims.size(); ++i) {
        const SketchPrim& prim = prims[i];
        double t = prim.param(p);
        // Beyond an arc the parameter exceeds 1 on either side, so clamping alone would always
        // choose the end. For a quarter arc from 0°, a point at -10° has the parameter 350 / 90 =
        // 3.9 but is nearer the start, and so gets 0.
        if (prim.kind == SketchPrim::Kind::arc && !prim.isFullCircle() && t > 1)
            t = planarDistance(prim.point(1), p) < planarDistance(prim.point(0), p) ? 1 : 0;
        const double e = std::clamp(t, 0.0, 1.0);
        const double distance = planarDistance(prim.point(e), p);
        if (distance < bestDistance) {
            bestDistance = distance;
            // The end of primitive i gives i + 1, so the result can equal the number of
            // primitives.
            best = static_cast<double>(i) + e;
        }
    }
    return best;
}

std::vector<V> subCurve(const std::vector<SketchPrim>& prims, double a, double b) {
    std::vector<V> out;
    appendSubCurve(prims, a, b, out);
    return out;
}

// Moves from a to b one primitive at a time, adding the start point of each covered stretch, and
// closes with the point at b. From 0.5 to 2.25 this gives the points at 0.5, 1, 2 and 2.25. With a
// equal to b only the single end point is added.
void appendSubCurve(const std::vector<SketchPrim>& prims, double a, double b, std::vector<V>& out) {
    QV_ASSERT(!prims.empty());
    const long n = static_cast<long>(prims.size());
    auto at = [&](double index) -> const SketchPrim& {
        // Wraps the index, so a range may run past n or start below 0 on a closed list.
        long i = static_cast<long>(index) % n;
        if (i < 0) i += n;
        return prims[static_cast<size_t>(i)];
    };
    while (a < b - 1e-12) {
        // The small shift moves an a that rounding left just under a whole number on to the next
        // primitive, instead of starting with a sliver of the previous one.
        const double e = std::floor(a + 1e-12);
        const SketchPrim& prim = at(e);
        const double ta = a - e;
        const double te = std::min(b - e, 1.0);
        if (te - ta > 1e-12) {
            V vertex = prim.point(ta);
            // The bulge covers only the part taken: half of a half circle gives tan(π/8) = 0.414.
            // The tangent grows without bound as a piece nears a full turn.
            vertex.bulge = prim.kind == SketchPrim::Kind::line ? 0 : std::tan((te - ta) * prim.sweep / 4);
            out.push_back(vertex);
        }
        a = e + 1;
    }
    // Shifted down so that a whole b means the end of the primitive before it. On an open list b =
    // n would otherwise wrap to the start of the first primitive.
    const double d = std::floor(b - 1e-12);
    out.push_back(at(d).point(b - d));
}

// The caller takes ownership of the returned element and must link it into the tree or free it.
// Until the release at the end the smart pointer holds it, so an exception on the way leaks
// nothing.
xmlNode* newPolylineElement(xmlDoc* doc, const std::string& id, std::span<const V> piece, bool closed) {
    XmlNodePtr pline = newElement(doc, "pline");
    setAttr(pline.get(), "id", id);
    setAttr(pline.get(), "Closed", closed ? "true" : "false");
    setAttr(appendElement(pline.get(), "mat"), "m", "Identity");
    xmlNode* pts = appendElement(pline.get(), "pts");
    for (const V& v : piece) {
        xmlNode* point = appendElement(pts, "p");
        setText(point, V(v.x, v.y).string());
        // Straight segments get no bulge attribute; 17 significant digits are enough to read the
        // same double back.
        if (std::fabs(v.bulge) > 1e-15) setAttr(point, "b", formatGeneral(v.bulge, 17));
    }
    return pline.release();
}

void replaceWithPolylineInPlace(Project& project, const Shape& shape, const std::vector<V>& piece, bool closed) {
    xmlNode* old = shape.node();
    if (!old->parent || old->parent->type != XML_ELEMENT_NODE) throw CAMError("Brak obiektu.");
    if (piece.size() < 2) throw CAMError("Wynik operacji jest pusty.");
    // The new element goes in first because the old one marks the place; detaching it earlier
    // would lose the position.
    xmlAddPrevSibling(old, newPolylineElement(project.xml(), shape.id(), piece, closed));
    project.detach(old);
}

std::vector<std::string> replaceWithPolylines(Project& project, const Shape& shape,
                                              const std::vector<std::vector<V>>& pieces, bool closed) {
    xmlNode* old = shape.node();
    if (!old->parent || old->parent->type != XML_ELEMENT_NODE) throw CAMError("Brak obiektu.");
    // All pieces are checked before the first element is written, so a refusal leaves the document
    // as it was.
    if (pieces.empty()) throw CAMError("Wynik operacji jest pusty.");
    for (const auto& piece : pieces)
        if (piece.size() < 2) throw CAMError("Wynik operacji jest pusty.");

    FreshIDs fresh(project.shapes());
    std::vector<std::string> ids{shape.id()};
    // The ids are chosen against the shapes as they stand before any change; the first piece keeps
    // the object's own id.
    for (size_t i = 1; i < pieces.size(); ++i) ids.push_back(fresh.next());

    xmlNode* parent = old->parent;
    for (size_t i = 0; i < pieces.size(); ++i) {
        xmlNode* pline = newPolylineElement(project.xml(), ids[i], pieces[i], closed);
        if (i == 0) {
            xmlAddPrevSibling(old, pline);
        } else {
            // Later pieces go to the end of the parent, so in document order they follow its
            // existing children rather than the first piece.
            xmlAddChild(parent, pline);
        }
    }
    // The old element serves as the anchor in the loop, so it is detached only afterwards. The
    // reload that follows ends the validity of shape and of other views the caller holds; the
    // returned ids are the way to find the results.
    project.detach(old);
    project.setChanged(true);
    project.reload();
    return ids;
}

}  // namespace qv
