// One DXF entity (not an INSERT) turned into the objects it draws.
#include "interchange/DXFConvert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"

namespace qv::dxfimport {

long long integerPart(double value) {
    if (value >= 9.2e18) return std::numeric_limits<long long>::max();
    if (value <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(value);
}

bool worldCoordinates(const EntityView& entity) {
    const std::string_view type = entity.type;
    if (type == "LINE" || type == "POINT" || type == "SPLINE" || type == "ELLIPSE") return true;
    return type == "POLYLINE" && (integerPart(entity.num(70)) & 8) != 0;
}

namespace {

// Heights of an object's points in world coordinates, which must all be one height to the precision the
// document holds beside the object's largest coordinate (reach): an object that rises is not in a plane
// parallel to the drawing, whose height is dropped.
void requireLevel(std::span<const double> heights, double reach) {
    if (heights.empty()) return;
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    if (*high - *low > writtenRelativeStep * reach) throw OffPlane{};
}

// The largest absolute value among the lists.
double largest(std::initializer_list<std::span<const double>> lists) {
    double out = 0;
    for (const auto& list : lists)
        for (const double v : list) out = std::max(out, std::fabs(v));
    return out;
}

}  // namespace

// The point mapping: mirrored by a negative extrusion, scaled to mm, then through T.
V EntityConverter::P(const Affine2& T, bool mirror, double x, double y, double bulge) const {
    return T.apply(local(mirror, x, y, bulge));
}
V EntityConverter::local(bool mirror, double x, double y, double bulge) const {
    return V((mirror ? -x : x) * s_, y * s_, 0, mirror ? -bulge : bulge);
}

Emission EntityConverter::pline(std::vector<V> points, bool closed) {
    Emission e;
    e.points = std::move(points);
    e.closed = closed;
    return e;
}

// The vertices of an LWPOLYLINE: each code 10 begins one, which takes exactly one code 20 and at most one
// code 42 before the next begins. Their number is the one code 90 gives, when it gives one.
std::vector<V> EntityConverter::lightVertices(const EntityView& entity) {
    std::vector<V> vertices;
    bool awaitingY = false, bulgeRead = false;
    for (const auto& [code, value] : entity.codes) {
        if (code != 10 && code != 20 && code != 42) continue;
        // Every number was read before: a value here is a finite number.
        const double n = DXF::number(value).value_or(0);
        if (code == 10) {
            if (awaitingY) throw Damaged{DXF::damagedVertexLabel(entity.type)};
            vertices.emplace_back(n, 0);
            awaitingY = true;
            bulgeRead = false;
        } else if (code == 20) {
            if (!awaitingY) throw Damaged{DXF::damagedVertexLabel(entity.type)};
            vertices.back().y = n;
            awaitingY = false;
        } else {
            if (vertices.empty() || bulgeRead) throw Damaged{DXF::damagedVertexLabel(entity.type)};
            vertices.back().bulge = n;
            bulgeRead = true;
        }
    }
    if (awaitingY) throw Damaged{DXF::damagedVertexLabel(entity.type)};
    if (entity.first(90) && entity.num(90) != static_cast<double>(vertices.size()))
        throw Damaged{countMismatchLabel(entity.type, 90)};
    return vertices;
}

// Polyline vertices (entity coordinates, bulges kept) through T: exact under a similarity, else with
// every bulge segment sampled like an arc so that the curve survives a non-uniform map.
void EntityConverter::polyline(std::vector<V> vertices, bool closed, const Affine2& T, bool mirror,
                               std::vector<Emission>& out) const {
    for (V& v : vertices) v = local(mirror, v.x, v.y, v.bulge);
    std::vector<V> points;
    if (T.isSimilarity()) {
        for (const V& v : vertices) points.push_back(T.apply(v));
    } else {
        for (size_t i = 0; i < vertices.size(); ++i) {
            const V& a = vertices[i];
            points.push_back(T.apply(V(a.x, a.y)));
            const bool last = i + 1 == vertices.size();
            if (a.bulge == 0 || (last && !closed)) continue;
            if (!std::isfinite(a.bulge) || std::fabs(a.bulge) > 1e6) throw OutOfRange{};
            const V& b = vertices[last ? 0 : i + 1];
            const BulgeArc arc = bulgeArc(a, b);
            if (!std::isfinite(arc.radius)) throw OutOfRange{};
            const int n = std::max(8, static_cast<int>(std::fabs(arc.sweep) / degree / 3));
            for (int k = 1; k < n; ++k) points.push_back(T.apply(arc.at(static_cast<double>(k) / n)));
        }
    }
    out.push_back(pline(std::move(points), closed));
}

void EntityConverter::convert(const EntityView& entity, const Affine2& T, std::vector<Emission>& out) {
    const bool mirror = !worldCoordinates(entity) && entity.num(230, 1) < 0;
    const std::string_view type = entity.type;
    if (type == "LINE") {
        const double x0 = entity.num(10), y0 = entity.num(20), z0 = entity.num(30);
        const double x1 = entity.num(11), y1 = entity.num(21), z1 = entity.num(31);
        const double heights[] = {z0, z1};
        requireLevel(heights, largest({std::initializer_list<double>{x0, y0, z0, x1, y1, z1}}));
        out.push_back(pline({P(T, false, x0, y0), P(T, false, x1, y1)}, false));
    } else if (type == "LWPOLYLINE") {
        polyline(lightVertices(entity), (integerPart(entity.num(70)) & 1) != 0, T, mirror, out);
    } else if (type == "POLYLINE") {
        const long long flags = integerPart(entity.num(70));
        if ((flags & 16) || (flags & 64)) {
            skip_(meshLabel);
            return;
        }
        std::vector<V> vertices;
        std::vector<double> heights, coordinates;
        for (const auto& codes : entity.vertices) {
            if (!DXF::pointsWhole("VERTEX", codes)) throw Damaged{DXF::damagedVertexLabel(entity.type)};
            vertices.emplace_back(DXF::firstNumber(codes, 10), DXF::firstNumber(codes, 20), 0,
                                  DXF::firstNumber(codes, 42));
            heights.push_back(DXF::firstNumber(codes, 30));
            coordinates.insert(coordinates.end(), {vertices.back().x, vertices.back().y, heights.back()});
        }
        // A 3D polyline's vertices are world coordinates; a 2D one's lie in its own plane at its elevation.
        if (flags & 8) requireLevel(heights, largest({coordinates}));
        polyline(std::move(vertices), (flags & 1) != 0, T, mirror, out);
    } else if (type == "CIRCLE") {
        const double r = entity.num(40);
        if (!(r > 0)) throw NoSize{};
        const double cx = entity.num(10), cy = entity.num(20);
        if (T.isSimilarity()) {
            Emission e;
            e.kind = Emission::Kind::circle;
            e.centre = P(T, mirror, cx, cy);
            e.diameter = r * s_ * 2 * std::sqrt(std::fabs(T.det()));
            out.push_back(e);
        } else {
            std::vector<V> points;
            for (int i = 0; i < 180; ++i)
                points.push_back(P(T, mirror, cx + r * std::cos(2.0 * i * degree), cy + r * std::sin(2.0 * i * degree)));
            out.push_back(pline(std::move(points), true));
        }
    } else if (type == "ARC") {
        arc(entity, T, mirror, out);
    } else if (type == "ELLIPSE") {
        ellipse(entity, T, out);
    } else if (type == "SPLINE") {
        spline(entity, T, out);
    } else if (type == "POINT") {
        // One point is level at any height.
        Emission e;
        e.kind = Emission::Kind::points;
        e.points = {P(T, false, entity.num(10), entity.num(20))};
        out.push_back(e);
    } else {
        skip_(type);
    }
}

void EntityConverter::arc(const EntityView& entity, const Affine2& T, bool mirror, std::vector<Emission>& out) const {
    const double cx = entity.num(10), cy = entity.num(20), r = entity.num(40);
    if (!(r > 0)) throw NoSize{};
    // Angles reduced to one turn first, so any finite pair gives a sweep in (0, 360].
    const double a0 = std::fmod(entity.num(50), 360.0);
    double sweep = std::fmod(std::fmod(entity.num(51), 360.0) - a0, 360.0);
    if (sweep <= 0) sweep += 360;
    const double a1 = a0 + sweep;
    if (T.isSimilarity()) {
        const double sign = mirror != (T.det() < 0) ? -1 : 1;
        if (sweep >= 359.999999999) {
            V p = P(T, mirror, cx + r, cy), q = P(T, mirror, cx - r, cy);
            p.bulge = sign;
            q.bulge = sign;
            out.push_back(pline({p, q}, true));
        } else {
            V S = P(T, mirror, cx + r * std::cos(a0 * degree), cy + r * std::sin(a0 * degree));
            const V E = P(T, mirror, cx + r * std::cos(a1 * degree), cy + r * std::sin(a1 * degree));
            S.bulge = sign * std::tan(sweep * degree / 4);
            out.push_back(pline({S, E}, false));
        }
        return;
    }
    const int n = std::max(8, static_cast<int>(sweep / 3));
    std::vector<V> points;
    for (int i = 0; i <= n; ++i) {
        const double a = (a0 + sweep * i / n) * degree;
        points.push_back(P(T, mirror, cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    out.push_back(pline(std::move(points), false));
}

// The centre and the major axis are world coordinates; the minor axis lies along the extrusion × the major
// axis, q·|major| long, so a −Z extrusion turns the ellipse the other way round.
void EntityConverter::ellipse(const EntityView& entity, const Affine2& T, std::vector<Emission>& out) const {
    const double cx = entity.num(10), cy = entity.num(20);
    const double mx = entity.num(11), my = entity.num(21), q = entity.num(40, 1);
    const double mz = entity.num(31), nx = entity.num(210, 0), ny = entity.num(220, 0), nz = entity.num(230, 1);
    double ux = ny * mz - nz * my, uy = nz * mx - nx * mz, uz = nx * my - ny * mx;
    const double major = std::hypot(mx, my, mz), across = std::hypot(ux, uy, uz);
    // No axis, or a minor axis the document cannot hold beside the major one: a flat ellipse.
    if (!(major > 0) || std::fabs(q) <= writtenRelativeStep) throw NoSize{};
    // An extrusion along the major axis, or none, gives the ellipse no plane.
    if (!(across > 0)) throw OffPlane{};
    ux *= major * q / across;
    uy *= major * q / across;
    uz *= major * q / across;
    // Level only when both axes are: else its plane stands across the drawing's.
    const double reach = largest({std::initializer_list<double>{cx, cy, entity.num(30)}}) + major;
    if (std::hypot(mz, uz) > writtenRelativeStep * reach) throw OffPlane{};
    const double turn = 2 * std::numbers::pi;
    const double t0 = std::fmod(entity.num(41, 0), turn);
    double span = std::fmod(std::fmod(entity.num(42, turn), turn) - t0, turn);
    if (span <= 0) span += turn;
    const int n = std::max(16, static_cast<int>(span / turn * 360));
    const bool closed = std::fabs(span - turn) < 1e-9;
    std::vector<V> points;
    for (int i = 0; i <= (closed ? n - 1 : n); ++i) {
        const double t = t0 + span * i / n;
        points.push_back(P(T, false, cx + mx * std::cos(t) + ux * std::sin(t), cy + my * std::cos(t) + uy * std::sin(t)));
    }
    out.push_back(pline(std::move(points), closed));
}

// A spline whose control data is whole and makes a curve is kept as NURBS; otherwise it is drawn through
// its fit points. Without fit points it is skipped and counted: with the reason when its control data
// is whole but cannot make a curve (weights, knots), else as one without data.
void EntityConverter::spline(const EntityView& entity, const Affine2& T, std::vector<Emission>& out) {
    const long long deg = integerPart(entity.num(71, 3));
    const std::vector<double> knots = entity.nums(40), weights = entity.nums(41);
    const std::vector<double> xs = entity.nums(10), ys = entity.nums(20);
    const std::vector<double> fx = entity.nums(11), fy = entity.nums(21);
    const auto n = static_cast<long long>(xs.size());
    // Counts the record gives agree with its data, and every point has both its coordinates.
    const auto counted = [&](std::int64_t code, size_t size) {
        if (entity.first(code) && entity.num(code) != static_cast<double>(size)) throw Damaged{countMismatchLabel(entity.type, code)};
    };
    counted(72, knots.size());
    counted(73, xs.size());
    counted(74, fx.size());
    // Control and fit points are world coordinates: their heights, when given, are one each and level.
    const std::vector<double> zs = entity.nums(30), fz = entity.nums(31);
    if (ys.size() != xs.size() || fy.size() != fx.size() || (!zs.empty() && zs.size() != xs.size()) ||
        (!fz.empty() && fz.size() != fx.size()))
        throw Damaged{DXF::incompletePointLabel(entity.type)};
    const double reach = largest({xs, ys, zs, fx, fy, fz});
    requireLevel(zs, reach);
    requireLevel(fz, reach);
    if (!weights.empty() && weights.size() != xs.size()) throw Damaged{countMismatchLabel(entity.type, 41)};
    // Degrees the drawing can evaluate (1 … 10) with knots and control points in the numbers they need.
    SplineFault fault = SplineFault::none;
    if (deg >= 1 && deg <= 10 && deg < n && static_cast<long long>(ys.size()) == n &&
        static_cast<long long>(knots.size()) == deg + n + 1) {
        Emission e;
        e.kind = Emission::Kind::spline;
        e.degree = deg;
        e.knots = knots;
        e.weights = static_cast<long long>(weights.size()) == n ? weights : std::vector<double>(xs.size(), 1.0);
        fault = splineFault(deg, e.knots, e.weights, xs.size());
        if (fault == SplineFault::none) {
            for (size_t i = 0; i < xs.size(); ++i) e.points.push_back(P(T, false, xs[i], ys[i]));
            out.push_back(std::move(e));
            return;
        }
    }
    if (fx.size() >= 2 && fy.size() == fx.size()) {
        std::vector<V> points;
        for (size_t i = 0; i < fx.size(); ++i) points.push_back(P(T, false, fx[i], fy[i]));
        out.push_back(pline(std::move(points), (integerPart(entity.num(70)) & 1) != 0));
    } else {
        skip_(fault == SplineFault::none ? std::string(splineWithoutDataLabel) : splineFaultText(entity.type, fault));
    }
}

}  // namespace qv::dxfimport
