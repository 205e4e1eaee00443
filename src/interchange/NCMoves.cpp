// The cutting moves a G-code comparison keeps: lines and circular arc pieces in their planes, their lowest
// points, and the parts of them at or below a height seen from above.
#include "interchange/NCMoves.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/CAMError.h"

namespace qv::RoundTrip {

namespace {

constexpr double movesTurn = 2 * std::numbers::pi;

// An arc in its plane: its start along the plane's axes (u0, v0), its ends across it (w0, w1), the radii at
// its ends, the angle of its start and the angle it turns (counter-clockwise positive, of a size within
// (0, 2π]).
struct ArcFrame {
    PlaneAxes axes;
    double u0, v0, w0, w1, r0, r1, a0, sweep;
};

ArcFrame arcFrame(const ArcMove& arc) {
    const std::optional<PlaneAxes> axes = planeAxes(arc.plane);
    QV_ASSERT(axes);
    ArcFrame f;
    f.axes = *axes;
    f.u0 = coordinate(arc.from, f.axes.u), f.v0 = coordinate(arc.from, f.axes.v);
    const double u1 = coordinate(arc.to, f.axes.u), v1 = coordinate(arc.to, f.axes.v);
    f.w0 = coordinate(arc.from, f.axes.w), f.w1 = coordinate(arc.to, f.axes.w);
    f.r0 = std::hypot(f.u0 - arc.cu, f.v0 - arc.cv), f.r1 = std::hypot(u1 - arc.cu, v1 - arc.cv);
    f.a0 = std::atan2(f.v0 - arc.cv, f.u0 - arc.cu);
    const double a1 = std::atan2(v1 - arc.cv, u1 - arc.cu);
    f.sweep = a1 - f.a0;  // within (−2π, 2π), so each correction runs at most twice
    if (arc.counterClockwise) {
        while (f.sweep <= 1e-12) f.sweep += movesTurn;
    } else {
        while (f.sweep >= -1e-12) f.sweep -= movesTurn;
    }
    return f;
}

// How far an angle lies past a0 in the direction of a sweep, in [0, 2π).
double turnedPast(double a0, double sweep, double angle) {
    double d = std::fmod(sweep >= 0 ? angle - a0 : a0 - angle, movesTurn);
    if (d < 0) d += movesTurn;
    return d;
}

// Z of an arc in G18 or G19 at an angle; the lowest point of its circle lies at bottomAngle.
double standingZ(const NCMove& m, double angle) {
    return m.plane == 18 ? m.cu + m.r * std::cos(angle) : m.cv + m.r * std::sin(angle);
}
double bottomAngle(int plane) { return plane == 18 ? std::numbers::pi : -std::numbers::pi / 2; }

// The lowest Z of a circular piece: an arc across the XY plane reaches the bottom of its circle when it
// passes it, else one of its ends; an arc in G17 goes from one height to the other.
double lowestZ(const NCMove& m) {
    if (m.plane == 17) return std::min(m.from[2], m.to[2]);
    if (turnedPast(m.a0, m.sweep, bottomAngle(m.plane)) <= std::fabs(m.sweep))
        return (m.plane == 18 ? m.cu : m.cv) - m.r;
    return std::min(standingZ(m, m.a0), standingZ(m, m.a0 + m.sweep));
}

// A circular piece of an arc in its plane, from one point to another (in X, Y, Z).
NCMove circlePiece(int plane, double cu, double cv, double r, double a0, double sweep, const double from[3],
                   const double to[3]) {
    NCMove m;
    m.plane = plane;
    m.cu = cu, m.cv = cv, m.r = r, m.a0 = a0, m.sweep = std::clamp(sweep, -movesTurn, movesTurn);
    std::copy(from, from + 3, m.from);
    std::copy(to, to + 3, m.to);
    m.low = lowestZ(m);
    return m;
}

// The length of the spiral ρ(θ) = ρm + k·(θ − θm) for θ from θm to θm + h (h may be negative: the length
// back to θm − |h|), by Simpson's rule on eight steps of its smooth integrand √(ρ² + k²).
double spiralLength(double rho, double k, double h) {
    constexpr int steps = 8;
    double sum = 0;
    for (int i = 0; i <= steps; ++i) {
        const double x = h * i / steps, value = std::hypot(rho + k * x, k);
        sum += value * (i == 0 || i == steps ? 1 : i % 2 == 1 ? 4 : 2);
    }
    return std::fabs(sum * h / (3 * steps));
}

// The parts of [0, 1] where a G18 or G19 arc lies at or below top, as parameters of its sweep.
std::vector<std::pair<double, double>> belowTop(const NCMove& m, double top) {
    std::vector<std::pair<double, double>> parts;
    const double centre = m.plane == 18 ? m.cu : m.cv, c = (centre - top) / m.r, span = std::fabs(m.sweep);
    if (c <= -1) return {{0.0, 1.0}};
    if (c > 1) return parts;
    // z = centre − r·cos(α − bottom): at or below top within beta of the bottom.
    const double beta = std::acos(c), middle = turnedPast(m.a0, m.sweep, bottomAngle(m.plane));
    for (int k = -1; k <= 1; ++k) {
        const double lo = std::max(0.0, middle - beta + k * movesTurn), hi = std::min(span, middle + beta + k * movesTurn);
        if (lo > hi) continue;
        if (!parts.empty() && lo <= parts.back().second * span) {
            parts.back().second = hi / span;
        } else {
            parts.emplace_back(lo / span, hi / span);
        }
    }
    return parts;
}

// The part of a line or of an arc in G17 (whose height moves evenly along it) at or below top, as
// parameters; none when it lies above.
std::optional<std::pair<double, double>> evenlyBelow(double z0, double z1, double top) {
    if (z0 <= top && z1 <= top) return std::pair(0.0, 1.0);
    if (z0 > top && z1 > top) return std::nullopt;
    const double t = std::clamp((top - z0) / (z1 - z0), 0.0, 1.0);
    return z0 <= top ? std::pair(0.0, t) : std::pair(t, 1.0);
}

// The parts of an arc in G18 or G19 at or below top seen from above: where the axis across its plane stays
// put, the span of its other horizontal axis; where it moves, chords within ncShapeTolerance of the curve.
void standingLevel(const NCMove& m, double top, std::vector<LevelPiece>& out) {
    const bool zx = m.plane == 18;
    const int across = zx ? 1 : 0;
    const double w0 = m.from[across], w1 = m.to[across];
    // The horizontal coordinate in the plane at an angle: X in G18, Y in G19.
    auto inPlane = [&m, zx](double a) { return zx ? m.cv + m.r * std::sin(a) : m.cu + m.r * std::cos(a); };
    auto place = [zx](double h, double w) { return zx ? std::pair(h, w) : std::pair(w, h); };
    std::vector<std::pair<double, double>> parts = belowTop(m, top);
    if (parts.empty()) {
        // Rounding left out the one end that lies at top.
        const double t = standingZ(m, m.a0) <= standingZ(m, m.a0 + m.sweep) ? 0.0 : 1.0;
        parts.emplace_back(t, t);
    }
    for (const std::pair<double, double>& part : parts) {
        const double ta = part.first, tb = part.second;  // plain copies: lambdas capture no structured bindings
        const double as = m.a0 + m.sweep * ta, ae = m.a0 + m.sweep * tb;
        if (std::fabs(w1 - w0) <= 2 * ncShapeTolerance) {
            // A planar arc seen edge on: the span its horizontal coordinate covers, at the extremes of the
            // sine (G18) or cosine (G19) the part passes.
            double lo = std::min(inPlane(as), inPlane(ae)), hi = std::max(inPlane(as), inPlane(ae));
            const double half = std::numbers::pi;
            const double offset = zx ? std::numbers::pi / 2 : 0;
            for (double k = std::ceil((std::min(as, ae) - offset) / half); k <= std::floor((std::max(as, ae) - offset) / half); ++k) {
                lo = std::min(lo, inPlane(offset + k * half));
                hi = std::max(hi, inPlane(offset + k * half));
            }
            const double w = (w0 + w1) / 2;
            const auto [x0, y0] = place(lo, w);
            const auto [x1, y1] = place(hi, w);
            out.push_back(LevelPiece::segment(x0, y0, x1, y1));
            continue;
        }
        // The curve's second derivative by angle is at most r: chords of that angle stay within tolerance.
        const double step = std::sqrt(8 * ncShapeTolerance / m.r);
        const double n = std::max(1.0, std::ceil(std::fabs(ae - as) / step));
        auto pointAt = [&](double i) {
            const double t = ta + (tb - ta) * i / n;
            return place(inPlane(m.a0 + m.sweep * t), w0 + (w1 - w0) * t);
        };
        std::pair<double, double> previous = pointAt(0);
        for (double i = 1; i <= n; ++i) {
            const std::pair<double, double> next = pointAt(i);
            out.push_back(LevelPiece::segment(previous.first, previous.second, next.first, next.second));
            previous = next;
        }
    }
}

}  // namespace

std::optional<PlaneAxes> planeAxes(double plane) {
    if (plane == 17) return PlaneAxes{0, 1, 2};
    if (plane == 18) return PlaneAxes{2, 0, 1};
    if (plane == 19) return PlaneAxes{1, 2, 0};
    return std::nullopt;
}

NCMove lineMove(const V& from, const V& to) {
    NCMove m;
    m.from[0] = from.x, m.from[1] = from.y, m.from[2] = from.z;
    m.to[0] = to.x, m.to[1] = to.y, m.to[2] = to.z;
    m.low = std::min(from.z, to.z);
    return m;
}

void forEachTurn(const ArcMove& arc, long long turns, const std::function<void(const ArcMove&)>& each) {
    const ArcFrame f = arcFrame(arc);
    const double u0 = f.u0, v0 = f.v0, w0 = f.w0, w1 = f.w1, r0 = f.r0, r1 = f.r1;
    QV_ASSERT(turns >= 1 && r0 > 0);
    if (w0 == w1 && std::fabs(r1 - r0) <= 2 * ncShapeTolerance) turns = std::min(turns, 2LL);
    // The angle of the last turn's rest, within (0, 2π], as arcPieces turns it.
    const double rest = std::fabs(f.sweep);
    const double span = rest + movesTurn * static_cast<double>(turns - 1);
    V start = arc.from;
    for (long long k = 1; k < turns; ++k) {
        // Back at the start's angle after k whole turns.
        const double t = movesTurn * static_cast<double>(k) / span, r = r0 + (r1 - r0) * t;
        V end = arc.from;
        coordinate(end, f.axes.u) = u0 + (r - r0) * (u0 - arc.cu) / r0;
        coordinate(end, f.axes.v) = v0 + (r - r0) * (v0 - arc.cv) / r0;
        coordinate(end, f.axes.w) = w0 + (w1 - w0) * t;
        each({arc.plane, start, end, arc.cu, arc.cv, arc.counterClockwise});
        start = end;
    }
    each({arc.plane, start, arc.to, arc.cu, arc.cv, arc.counterClockwise});
}

void arcPieces(const ArcMove& arc, std::vector<NCMove>& out) {
    out.clear();
    const ArcFrame f = arcFrame(arc);
    const PlaneAxes axes = f.axes;
    const double w0 = f.w0, w1 = f.w1, r0 = f.r0, r1 = f.r1, a0 = f.a0, sweep = f.sweep;
    QV_ASSERT(r0 > 0 && r1 > 0);
    const double from[3] = {arc.from.x, arc.from.y, arc.from.z}, to[3] = {arc.to.x, arc.to.y, arc.to.z};
    // The circle of the mean radius lies within half the difference of the two radii of the spiral.
    if (std::fabs(r1 - r0) <= 2 * ncShapeTolerance) {
        out.push_back(circlePiece(arc.plane, arc.cu, arc.cv, (r0 + r1) / 2, a0, sweep, from, to));
        return;
    }
    // The spiral ρ(θ) = r0 + k·(θ − a0). Against its osculating circle at a piece's middle, a piece of half
    // length L strays at most K·L³/6, K bounding the change of curvature along it: |dκ/ds| ≤ 4|k|/ρ³.
    // Pieces are made short enough for half the tolerance.
    const double k = (r1 - r0) / sweep, span = std::fabs(sweep);
    const double rhoMin = std::min(r0, r1), rhoMax = std::max(r0, r1);
    const double halfLength = std::cbrt(3 * ncShapeTolerance * rhoMin * rhoMin * rhoMin / (4 * std::fabs(k)));
    const double count = std::max(1.0, std::ceil(std::hypot(rhoMax, k) * span / (2 * halfLength)));
    QV_ASSERT(count < 1e7);
    const auto n = static_cast<long long>(count);
    double start[3] = {from[0], from[1], from[2]};
    for (long long j = 0; j < n; ++j) {
        const double tMiddle = (static_cast<double>(j) + 0.5) / count, tEnd = static_cast<double>(j + 1) / count;
        const double theta = a0 + sweep * tMiddle, rho = r0 + (r1 - r0) * tMiddle, h = span / (2 * count);
        // The osculating circle at the middle: the tangent along dS/dθ = k·e + ρ·e⊥, the centre of curvature
        // on its left (the spiral turns left as θ grows) at 1/κ = (ρ² + k²)^{3/2} / (ρ² + 2k²).
        const double ex = std::cos(theta), ey = std::sin(theta);
        const double pu = arc.cu + rho * ex, pv = arc.cv + rho * ey;
        const double tu = k * ex - rho * ey, tv = k * ey + rho * ex, tn = std::hypot(tu, tv);
        const double radius = std::pow(rho * rho + k * k, 1.5) / (rho * rho + 2 * k * k);
        const double cu = pu - tv / tn * radius, cv = pv + tu / tn * radius;
        const double phi = std::atan2(pv - cv, pu - cu);
        const double back = spiralLength(rho, k, -h) / radius, ahead = spiralLength(rho, k, h) / radius;
        const double pieceStart = sweep > 0 ? phi - back : phi + ahead, pieceSweep = sweep > 0 ? back + ahead : -(back + ahead);
        double end[3] = {to[0], to[1], to[2]};
        if (j + 1 < n) {
            const double endTheta = a0 + sweep * tEnd, endRho = r0 + (r1 - r0) * tEnd;
            V p;
            coordinate(p, axes.u) = arc.cu + endRho * std::cos(endTheta);
            coordinate(p, axes.v) = arc.cv + endRho * std::sin(endTheta);
            coordinate(p, axes.w) = w0 + (w1 - w0) * tEnd;
            end[0] = p.x, end[1] = p.y, end[2] = p.z;
        }
        out.push_back(circlePiece(arc.plane, cu, cv, radius, pieceStart, pieceSweep, start, end));
        std::copy(end, end + 3, start);
    }
}

std::vector<LevelPiece> levelPieces(const NCPath& path, double top, size_t maxPieces) {
    std::vector<LevelPiece> out;
    for (const NCMove& m : path.deepest) {
        if (m.low > top) continue;
        if (m.plane == 0) {
            const auto part = evenlyBelow(m.from[2], m.to[2], top).value_or(std::pair(0.0, 0.0));
            auto at = [&m](double t, int i) { return t <= 0 ? m.from[i] : t >= 1 ? m.to[i] : m.from[i] + (m.to[i] - m.from[i]) * t; };
            out.push_back(LevelPiece::segment(at(part.first, 0), at(part.first, 1), at(part.second, 0), at(part.second, 1)));
        } else if (m.plane == 17) {
            const auto part = evenlyBelow(m.from[2], m.to[2], top).value_or(std::pair(0.0, 0.0));
            const double a = m.a0 + m.sweep * part.first, sweep = m.sweep * (part.second - part.first);
            if (m.r * std::fabs(sweep) > 0) {
                out.push_back(LevelPiece::circular(m.cu, m.cv, m.r, a, sweep));
            } else {
                const double x = m.cu + m.r * std::cos(a), y = m.cv + m.r * std::sin(a);
                out.push_back(LevelPiece::segment(x, y, x, y));
            }
        } else {
            standingLevel(m, top, out);
        }
        if (out.size() > maxPieces) throw CAMError(tooLongNCMessage(maxPieces));
    }
    return out;
}

}  // namespace qv::RoundTrip
