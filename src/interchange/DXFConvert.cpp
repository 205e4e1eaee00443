// One DXF entity (not an INSERT) turned into the objects it draws.
#include "interchange/DXFConvert.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"

namespace qv::dxfimport {

namespace {

// The largest bulge the drawing draws: a bulge arc of magnitude 1e6 and more is not sampled.
constexpr double drawnBulgeLimit = 1e6;

// The places a number text shows (one that DXF::number reads): the powers of ten of its last digit and
// of its first nonzero digit (none for a zero), and whether it shows a fraction.
struct WrittenPlaces {
    long last = 0;
    std::optional<long> first;
    bool fraction = false;

    // The significant digits it shows, trailing zeros included ("360.000" shows 6, "0.5" shows 1).
    long digits() const { return first ? *first - last + 1 : 0; }

    // How far the value the text stands for may lie from it when its writer wrote `digits` significant
    // digits and left out trailing zeros: a unit in its last place, or in its digits-th significant digit
    // when it shows fewer (a writer rounds to the nearest such number or cuts the digits off, so the value
    // lies between the two neighbours). A zero shows no digit of its own: "0" is exact (a writer that
    // leaves out zeros shows the digits of a small value), "0.000000" stands for zero to its last place.
    double place(long digits) const {
        if (!first) return fraction ? std::pow(10.0, static_cast<double>(last)) : 0;
        return std::pow(10.0, static_cast<double>(std::min(last, *first - digits + 1)));
    }

    static WrittenPlaces of(std::string_view text) {
        size_t i = 0;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        long integerDigits = 0, fractionDigits = 0;
        // The first nonzero digit: its index among the integer digits (a power once their count is
        // known), or its power when it lies after the point.
        std::optional<long> firstInteger, firstPower;
        bool point = false;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '.' && !point) {
                point = true;
            } else if (c >= '0' && c <= '9') {
                if (c != '0' && !firstInteger && !firstPower) {
                    if (point)
                        firstPower = -(fractionDigits + 1);
                    else
                        firstInteger = integerDigits;
                }
                ++(point ? fractionDigits : integerDigits);
            } else {
                break;
            }
        }
        if (firstInteger) firstPower = integerDigits - 1 - *firstInteger;
        long exponent = 0;
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && text[i] == '+') ++i;
            std::from_chars(text.data() + i, text.data() + text.size(), exponent);
            exponent = std::clamp(exponent, -400L, 400L);
        }
        WrittenPlaces out;
        out.last = exponent - fractionDigits;
        if (firstPower) out.first = exponent + *firstPower;
        out.fraction = fractionDigits > 0;
        return out;
    }
};

// Whether the counter-clockwise span from start to end (each with the text it was read from, none for a
// default, which is exact) is a whole turn. It is when the written numbers could stand for one: the
// span misses a whole number of turns by no more than a unit in the last place of each text together
// (and what reading them as doubles rounds), or by no more than `floor`. A drawing writes its numbers with at least six significant digits, and with at least as
// many as either text shows, leaving out trailing zeros: so "6.28318530718" (2π to 12 digits, 4e-13 past
// it) after "0" is a whole turn, "360" after "0.5" stands for 360.000 and is not, and a full ellipse
// whose end is 2π rounded or cut to any number of digits from 6 to 17 (6.28319 or 6.28318, as an arc's
// 360.001 or 359.999) is whole while one that misses 2π by more
// than its digits can hide is not. An end a little past its start with no turn between them is a small
// arc however few digits it shows; an end at or a hair before its start is a whole turn.
bool wholeTurn(double start, const std::string_view* startText, double end, const std::string_view* endText,
               double turn, double floor) {
    const double d = end - start;
    if (d > 0 && d < turn / 2) return false;
    const WrittenPlaces s = startText ? WrittenPlaces::of(*startText) : WrittenPlaces{};
    const WrittenPlaces e = endText ? WrittenPlaces::of(*endText) : WrittenPlaces{};
    const long digits = std::max({6L, s.digits(), e.digits()});
    const double read = 4 * std::numeric_limits<double>::epsilon() * std::max({std::fabs(start), std::fabs(end), turn});
    const double tolerance =
        std::max(floor, (startText ? s.place(digits) : 0) + (endText ? e.place(digits) : 0) + read);
    return std::fabs(std::remainder(d, turn)) <= tolerance;
}

}  // namespace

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

// Whether the points, in the entity's own frame, are all one finite point: every map takes them to one
// point again, so the object has no size wherever a copy of it lies.
bool onePoint(std::span<const V> points) {
    if (points.empty()) return true;
    const V& first = points.front();
    if (!std::isfinite(first.x) || !std::isfinite(first.y)) return false;
    for (const V& p : points)
        if (p.x != first.x || p.y != first.y) return false;
    return true;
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
    if (onePoint(vertices)) throw NoSize{};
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
        const V ends[] = {local(false, x0, y0), local(false, x1, y1)};
        if (onePoint(ends)) throw NoSize{};
        out.push_back(pline({T.apply(ends[0]), T.apply(ends[1])}, false));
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
    // Angles reduced to one turn first, so any finite pair gives a sweep in (0, 360]; a whole turn as the
    // drawing writes it (within its digits or 1e-9°) is a full circle.
    const double a0 = std::fmod(entity.num(50), 360.0);
    double sweep = std::fmod(std::fmod(entity.num(51), 360.0) - a0, 360.0);
    if (sweep <= 0) sweep += 360;
    if (wholeTurn(entity.num(50), entity.first(50), entity.num(51), entity.first(51), 360, 1e-9)) sweep = 360;
    const double a1 = a0 + sweep;
    if (T.isSimilarity()) {
        const double sign = mirror != (T.det() < 0) ? -1 : 1;
        auto at = [&](double a) { return P(T, mirror, cx + r * std::cos(a * degree), cy + r * std::sin(a * degree)); };
        if (sweep == 360) {
            V p = P(T, mirror, cx + r, cy), q = P(T, mirror, cx - r, cy);
            p.bulge = sign;
            q.bulge = sign;
            out.push_back(pline({p, q}, true));
        } else if (std::tan(sweep * degree / 4) < drawnBulgeLimit) {
            V S = at(a0);
            S.bulge = sign * std::tan(sweep * degree / 4);
            out.push_back(pline({S, at(a1)}, false));
        } else {
            // So nearly a full circle that one bulge would be past what the drawing draws: two halves.
            V S = at(a0), M = at(a0 + sweep / 2);
            S.bulge = M.bulge = sign * std::tan(sweep * degree / 8);
            out.push_back(pline({S, M, at(a1)}, false));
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
    const double start = entity.num(41, 0), end = entity.num(42, turn);
    const double t0 = std::fmod(start, turn);
    double span = std::fmod(std::fmod(end, turn) - t0, turn);
    if (span <= 0) span += turn;
    // A whole turn as the drawing writes it (2π to its digits, or within 1e-9) is a closed ellipse: an end
    // of 6.28318530718 is 4e-13 past 2π, not an arc of 4e-13.
    const bool closed = wholeTurn(start, entity.first(41), end, entity.first(42), turn, 1e-9);
    if (closed) span = turn;
    const int n = std::max(16, static_cast<int>(span / turn * 360));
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
            for (size_t i = 0; i < xs.size(); ++i) e.points.push_back(local(false, xs[i], ys[i]));
            if (onePoint(e.points)) throw NoSize{};
            for (V& p : e.points) p = T.apply(p);
            out.push_back(std::move(e));
            return;
        }
    }
    if (fx.size() >= 2 && fy.size() == fx.size()) {
        std::vector<V> points;
        for (size_t i = 0; i < fx.size(); ++i) points.push_back(local(false, fx[i], fy[i]));
        if (onePoint(points)) throw NoSize{};
        for (V& p : points) p = T.apply(p);
        out.push_back(pline(std::move(points), (integerPart(entity.num(70)) & 1) != 0));
    } else {
        skip_(fault == SplineFault::none ? std::string(splineWithoutDataLabel) : splineFaultText(entity.type, fault));
    }
}

}  // namespace qv::dxfimport
