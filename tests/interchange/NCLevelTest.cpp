// The geometry of a G-code comparison: the distance of two lowest levels against dense sampling, arcs
// split into circular pieces within tolerance of the spiral a controller cuts, and the parts of moves at
// the lowest level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "interchange/NCLevel.h"
#include "interchange/NCMoves.h"
#include "interchange/RoundTrip.h"

namespace qv {
namespace {

using RoundTrip::LevelPiece;
constexpr double pi = std::numbers::pi;

// Points every step mm or finer along a piece, its ends included.
std::vector<std::pair<double, double>> samples(const LevelPiece& p, double step) {
    const double length = p.arc ? p.r * std::fabs(p.sweep) : std::hypot(p.x1 - p.x0, p.y1 - p.y0);
    const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        if (p.arc) {
            const double a = p.a0 + p.sweep * t;
            out.emplace_back(p.cx + p.r * std::cos(a), p.cy + p.r * std::sin(a));
        } else {
            out.emplace_back(p.x0 + (p.x1 - p.x0) * t, p.y0 + (p.y1 - p.y0) * t);
        }
    }
    return out;
}

double nearest(const std::vector<LevelPiece>& level, double x, double y) {
    double best = INFINITY;
    for (const LevelPiece& q : level) best = std::min(best, RoundTrip::pieceDistance(q, x, y));
    return best;
}

// The Hausdorff distance with one side sampled every step mm and the other measured exactly: at most
// step / 2 below the true distance (the distance to a set changes no faster than the point moves).
double sampledDistance(const std::vector<LevelPiece>& a, const std::vector<LevelPiece>& b, double step) {
    double d = 0;
    for (const auto& [from, to] : {std::pair(&a, &b), std::pair(&b, &a)})
        for (const LevelPiece& p : *from)
            for (const auto& [x, y] : samples(p, step)) d = std::max(d, nearest(*to, x, y));
    return d;
}

LevelPiece randomPiece(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-10, 10), radius(0.5, 8), angle(-pi, pi), sweep(-2 * pi, 2 * pi);
    std::uniform_int_distribution<int> kind(0, 5);
    switch (kind(random)) {
        case 0: {
            const double x = coordinate(random), y = coordinate(random);
            return LevelPiece::segment(x, y, x, y);
        }
        case 1: case 2: return LevelPiece::segment(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
        case 3: return LevelPiece::circular(coordinate(random), coordinate(random), radius(random), angle(random), 2 * pi);
        default: {
            double s = sweep(random);
            if (std::fabs(s) < 0.05) s = 0.05;
            return LevelPiece::circular(coordinate(random), coordinate(random), radius(random), angle(random), s);
        }
    }
}

// The distance of a point to a piece equals the distance to its dense samples; the distance of two levels
// lies within levelPrecision below the true one, which dense sampling brackets.
TEST(LevelDistance, MatchesDenseSamplingOnRandomLevels) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(-15, 15);
    std::uniform_int_distribution<int> count(1, 5);
    constexpr double step = 0.002;
    for (int trial = 0; trial < 120; ++trial) {
        const LevelPiece piece = randomPiece(random);
        const std::vector<std::pair<double, double>> points = samples(piece, step);
        for (int k = 0; k < 5; ++k) {
            const double x = coordinate(random), y = coordinate(random);
            double sampled = INFINITY;
            for (const auto& [px, py] : points) sampled = std::min(sampled, std::hypot(px - x, py - y));
            const double exact = RoundTrip::pieceDistance(piece, x, y);
            EXPECT_LE(exact, sampled + 1e-12);
            EXPECT_GE(exact, sampled - step);
        }
    }
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<LevelPiece> a, b;
        for (int k = count(random); k > 0; --k) a.push_back(randomPiece(random));
        for (int k = count(random); k > 0; --k) b.push_back(randomPiece(random));
        const double d = RoundTrip::levelDistance(a, b), sampled = sampledDistance(a, b, step);
        EXPECT_GE(d, sampled - RoundTrip::levelPrecision - 1e-9);
        EXPECT_LE(d, sampled + step / 2 + 1e-9);
    }
}

// Many long pieces crossing one small area (a tangle, where a point lies in the boxes of many pieces that
// do not pass near it): the same pieces in another order, reversed and split, lie at distance 0, and a
// piece moved or left out is measured as dense sampling brackets it.
TEST(LevelDistance, TanglesOfLongPiecesMatchDenseSampling) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> coordinate(-10, 10), radius(0.2, 2), angle(-pi, pi), sweep(0.1, 2 * pi);
    auto tangle = [&](int count) {
        std::vector<LevelPiece> level;
        for (int k = 0; k < count; ++k)
            level.push_back(k % 6 == 5 ? LevelPiece::circular(coordinate(random), coordinate(random), radius(random),
                                                              angle(random), k % 12 == 5 ? sweep(random) : -sweep(random))
                                       : LevelPiece::segment(coordinate(random), coordinate(random), coordinate(random),
                                                             coordinate(random)));
        return level;
    };
    auto reordered = [&](const std::vector<LevelPiece>& level) {
        std::vector<LevelPiece> out;
        for (const LevelPiece& p : level) {
            if (p.arc) {
                out.push_back(LevelPiece::circular(p.cx, p.cy, p.r, p.a0 + p.sweep, -p.sweep / 3));
                out.push_back(LevelPiece::circular(p.cx, p.cy, p.r, p.a0, p.sweep * 2 / 3));
            } else {
                const double mx = (p.x0 + p.x1) / 2, my = (p.y0 + p.y1) / 2;
                out.push_back(LevelPiece::segment(p.x1, p.y1, mx, my));
                out.push_back(LevelPiece::segment(p.x0, p.y0, mx, my));
            }
        }
        std::shuffle(out.begin(), out.end(), random);
        return out;
    };
    for (const int count : {240, 3000}) {
        const std::vector<LevelPiece> a = tangle(count), same = reordered(a);
        EXPECT_LE(RoundTrip::levelDistance(a, same), 1e-9) << count;
        EXPECT_LE(RoundTrip::levelDistance(same, a), 1e-9) << count;
    }
    const std::vector<LevelPiece> a = tangle(240);
    constexpr double step = 0.05;
    std::vector<LevelPiece> moved = a, fewer = a;
    LevelPiece& p = moved[77];
    p = p.arc ? LevelPiece::circular(p.cx + 0.3, p.cy - 0.2, p.r, p.a0, p.sweep)
              : LevelPiece::segment(p.x0 + 0.3, p.y0 - 0.2, p.x1 + 0.3, p.y1 - 0.2);
    fewer.erase(fewer.begin() + 40);
    for (const std::vector<LevelPiece>* other : {&moved, &fewer}) {
        const double d = RoundTrip::levelDistance(a, *other), sampled = sampledDistance(a, *other, step);
        EXPECT_GT(sampled, 0.01);
        EXPECT_GE(d, sampled - RoundTrip::levelPrecision - 1e-9);
        EXPECT_LE(d, sampled + step / 2 + 1e-9);
    }
}

// A path cut in other pieces is the same path: a segment in two, an arc in two, a whole circle as two
// halves the other way round, an arc as the segments of its chord never.
TEST(LevelDistance, TheSamePathInOtherPiecesIsAtDistanceZero) {
    const std::vector<LevelPiece> line = {LevelPiece::segment(0, 0, 10, 0)};
    const std::vector<LevelPiece> split = {LevelPiece::segment(0, 0, 5.025, 0), LevelPiece::segment(10, 0, 5.025, 0)};
    EXPECT_LE(RoundTrip::levelDistance(line, split), 1e-12);
    const std::vector<LevelPiece> circle = {LevelPiece::circular(1, 2, 5, 0.3, -2 * pi)};
    const std::vector<LevelPiece> halves = {LevelPiece::circular(1, 2, 5, 0.3, pi), LevelPiece::circular(1, 2, 5, 0.3 + pi, pi)};
    EXPECT_LE(RoundTrip::levelDistance(circle, halves), 1e-12);
    const std::vector<LevelPiece> arc = {LevelPiece::circular(0, 0, 10, 0, pi / 2)};
    const std::vector<LevelPiece> arcs = {LevelPiece::circular(0, 0, 10, 0, 0.4), LevelPiece::circular(0, 0, 10, pi / 2, -(pi / 2 - 0.4))};
    EXPECT_LE(RoundTrip::levelDistance(arc, arcs), 1e-12);
    // The chord of a quarter of radius 10 lies 10·(1 − cos 45°) inside its middle.
    const std::vector<LevelPiece> chord = {LevelPiece::segment(10, 0, 0, 10)};
    EXPECT_NEAR(RoundTrip::levelDistance(arc, chord), 10 * (1 - std::cos(pi / 4)), 1e-9);
}

// The largest distance may lie inside a piece: where two pieces of the other level are equally near, or
// at the middle of an arc.
TEST(LevelDistance, FindsTheLargestDistanceInsideAPiece) {
    const std::vector<LevelPiece> top = {LevelPiece::segment(0, 1, 10, 1)};
    const std::vector<LevelPiece> vee = {LevelPiece::segment(0, 1, 5, -4), LevelPiece::segment(5, -4, 10, 1)};
    // From (5, 1) the arms lie at 5/√2; from the V's bottom (5, −4) the segment lies 5 away.
    EXPECT_NEAR(RoundTrip::levelDistance(top, vee), 5, 1e-6);
    const std::vector<LevelPiece> rim = {LevelPiece::circular(0, 0, 10, 0, pi)};
    const std::vector<LevelPiece> ends = {LevelPiece::segment(10, 0, 10, 0), LevelPiece::segment(-10, 0, -10, 0)};
    EXPECT_NEAR(RoundTrip::levelDistance(rim, ends), 10 * std::sqrt(2.0), 1e-6);
    const std::vector<LevelPiece> far = {LevelPiece::segment(0, 1000, 0, 1000)};
    EXPECT_NEAR(RoundTrip::levelDistance(rim, far), std::hypot(10, 1000), 1e-6);
}

// The spiral r(θ) = r0 + (r1 − r0)·(θ − a0)/sweep of an arc whose end lies off its circle, at t in [0, 1].
std::pair<double, double> spiralPoint(double r0, double r1, double a0, double sweep, double t) {
    const double r = r0 + (r1 - r0) * t, a = a0 + sweep * t;
    return {r * std::cos(a), r * std::sin(a)};
}

// The distance from a point to the spiral between parameters t0 and t1: the nearest of 40 samples, refined
// by ternary search round it (the distance is smooth and has one minimum that close).
double spiralDistance(double r0, double r1, double a0, double sweep, double t0, double t1, double x, double y) {
    auto at = [&](double t) {
        const auto [px, py] = spiralPoint(r0, r1, a0, sweep, std::clamp(t, 0.0, 1.0));
        return std::hypot(px - x, py - y);
    };
    constexpr int n = 40;
    int best = 0;
    for (int i = 1; i <= n; ++i)
        if (at(t0 + (t1 - t0) * i / n) < at(t0 + (t1 - t0) * best / n)) best = i;
    double lo = t0 + (t1 - t0) * (best - 1) / n, hi = t0 + (t1 - t0) * (best + 1) / n;
    for (int k = 0; k < 60; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
    }
    return std::min(at((lo + hi) / 2), at(t0 + (t1 - t0) * best / n));
}

// An arc whose end is off its circle by as much as the controller runs is measured as circular pieces
// within ncShapeTolerance of its spiral, both ways; its ends are the spiral's.
TEST(ArcPieces, SpiralsWithinTheShapeTolerance) {
    struct Case {
        double r0, r1, sweep;
    };
    const std::vector<Case> cases = {{5, 5.028, -pi}, {5, 5.0001, pi / 2}, {1000, 1001, 2 * pi},
                                     {0.00127, 0.0296, 2 * pi}, {0.5, 0.47, 0.01}, {20, 20.00000099, -2 * pi},
                                     {0.002, 0.0718, -0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r0 << " " << c.r1 << " " << c.sweep);
        const double a0 = 0.7;
        const V from(c.r0 * std::cos(a0), c.r0 * std::sin(a0), -1);
        const V to(c.r1 * std::cos(a0 + c.sweep), c.r1 * std::sin(a0 + c.sweep), -1);
        std::vector<RoundTrip::NCMove> pieces;
        RoundTrip::arcPieces({17, from, to, 0, 0, c.sweep > 0}, pieces);
        ASSERT_FALSE(pieces.empty());
        EXPECT_LT(pieces.size(), 10000u);
        EXPECT_NEAR(pieces.front().from[0], from.x, 1e-12);
        EXPECT_NEAR(pieces.back().to[1], to.y, 1e-12);
        // Piece j stands for the spiral between parameters j/n and (j + 1)/n.
        const double n = static_cast<double>(pieces.size());
        double worst = 0;
        for (size_t j = 0; j < pieces.size(); ++j) {
            const RoundTrip::NCMove& m = pieces[j];
            const LevelPiece piece = LevelPiece::circular(m.cu, m.cv, m.r, m.a0, m.sweep);
            const double t0 = static_cast<double>(j) / n, t1 = static_cast<double>(j + 1) / n;
            for (int i = 0; i <= 10; ++i) {
                const auto [x, y] = spiralPoint(c.r0, c.r1, a0, c.sweep, t0 + (t1 - t0) * i / 10);
                worst = std::max(worst, RoundTrip::pieceDistance(piece, x, y));
                const double a = m.a0 + m.sweep * i / 10;
                worst = std::max(worst, spiralDistance(c.r0, c.r1, a0, c.sweep, t0 - (t1 - t0), t1 + (t1 - t0),
                                                       m.cu + m.r * std::cos(a), m.cv + m.r * std::sin(a)));
            }
        }
        EXPECT_LE(worst, RoundTrip::ncShapeTolerance);
    }
}

// The lowest level of a move: the part of a line or helix below the top, the bottom of an arc across the
// XY plane seen edge on, a climbing one as chords within tolerance.
TEST(LevelPieces, PartsOfMovesAtOrBelowTheTop) {
    RoundTrip::NCPath path;
    path.deepest.push_back(RoundTrip::lineMove(V(0, 0, 0), V(10, 0, -10)));
    std::vector<RoundTrip::NCMove> arc;
    RoundTrip::arcPieces({18, V(20, 0, -5), V(30, 0, -5), -5, 25, false}, arc);  // G18 G2 round Z-5 X25
    ASSERT_EQ(arc.size(), 1u);
    path.deepest.push_back(arc[0]);
    path.minZ = -10;
    const std::vector<LevelPiece> level = RoundTrip::levelPieces(path, -9);
    ASSERT_EQ(level.size(), 2u);
    EXPECT_NEAR(level[0].x0, 9, 1e-12);
    EXPECT_EQ(level[0].x1, 10);
    // Round (X25, Z-5) with radius 5 the bottom is Z-10; Z-9 and below lies within 3 mm of X25.
    EXPECT_FALSE(level[1].arc);
    EXPECT_NEAR(std::min(level[1].x0, level[1].x1), 22, 1e-9);
    EXPECT_NEAR(std::max(level[1].x0, level[1].x1), 28, 1e-9);
    EXPECT_EQ(level[1].y0, 0);
    EXPECT_NEAR(arc[0].low, -10, 1e-12);
    // Climbing 4 mm along Y as it turns: chords whose ends lie on its curve.
    RoundTrip::arcPieces({18, V(20, 0, -5), V(30, 4, -5), -5, 25, false}, arc);
    path.deepest = {arc[0]};
    const std::vector<LevelPiece> climbing = RoundTrip::levelPieces(path, -9);
    ASSERT_GT(climbing.size(), 2u);
    for (const LevelPiece& chord : climbing) {
        // On the curve x = 25 − 5·cos(θ), y = 4·θ/π for θ from 0 to π.
        for (const auto& [x, y] : {std::pair(chord.x0, chord.y0), std::pair(chord.x1, chord.y1)})
            EXPECT_NEAR(x, 25 - 5 * std::cos(y / 4 * pi), 1e-9);
    }
}

}  // namespace
}  // namespace qv
