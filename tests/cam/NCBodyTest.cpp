// G-code body lines, arc fitting, corner slow-down and comment text.
#include "cam/NCBody.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <sstream>

#include "document/NcNumber.h"
#include "platform/Settings.h"
#include "cam/MoveTestSupport.h"

namespace qv {
namespace {

using AdvancedCAM::comment;
using AdvancedCAM::fitArc;
using AdvancedCAM::ncBody;
using AdvancedCAM::slowCorners;

using test::cut;
using test::rapid;

// Feed moves along an arc about (cx, cy) from angle a0 to a1 (radians) with chord error <= chordError.
void appendArc(std::vector<Move>& moves, double cx, double cy, double r, double a0, double a1, double z,
               double chordError = 0.002) {
    int steps = std::max(1, int(std::ceil(std::fabs(a1 - a0) / (2 * std::acos(1 - chordError / r)))));
    for (int k = 1; k <= steps; ++k) {
        double a = a0 + (a1 - a0) * k / steps;
        moves.push_back(cut(cx + r * std::cos(a), cy + r * std::sin(a), z));
    }
}

std::map<char, double> words(const std::string& line) {
    std::map<char, double> w;
    std::istringstream in(line);
    std::string word;
    in >> word;  // the G code
    while (in >> word) w[word[0]] = std::stod(word.substr(1));
    return w;
}

// Replays the body against the moves it came from: every arc ends on the circle through its start about
// start + (I, J) within 0.0001 mm, every replaced point lies within the fit tolerance of that circle,
// the arc turns the way its code says, and every written block ends where its last move does.
void expectFaithful(const std::vector<Move>& moves, const std::vector<std::string>& lines) {
    size_t i = 0;
    std::optional<V> prev;
    for (const std::string& line : lines) {
        ASSERT_LT(i, moves.size()) << line;
        auto w = words(line);
        if (line.rfind("G4 ", 0) == 0) {
            ++i;
            continue;
        }
        bool arc = line.rfind("G2 ", 0) == 0 || line.rfind("G3 ", 0) == 0;
        if (!arc) {
            EXPECT_NEAR(w['X'], moves[i].p.x, 1e-6) << line;
            prev = moves[i++].p;
            continue;
        }
        ASSERT_TRUE(prev.has_value());
        V c(prev->x + w['I'], prev->y + w['J']);
        double r = std::hypot(prev->x - c.x, prev->y - c.y);
        V end(w['X'], w['Y'], w['Z']);
        EXPECT_NEAR(std::hypot(end.x - c.x, end.y - c.y), r, 1e-4) << line;
        double sweep = 0;
        V from = *prev;
        size_t first = i;
        while (i < moves.size() && std::hypot(moves[i].p.x - end.x, moves[i].p.y - end.y) > 1e-6) ++i;
        ASSERT_LT(i, moves.size()) << "arc end is no move: " << line;
        EXPECT_GE(i - first, 2u) << line;
        for (size_t k = first; k <= i; ++k) {
            const V& p = moves[k].p;
            EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y), r, AdvancedCAM::arcTolerance + 1e-7) << line;
            sweep += std::atan2((from.x - c.x) * (p.y - c.y) - (from.y - c.y) * (p.x - c.x),
                                (from.x - c.x) * (p.x - c.x) + (from.y - c.y) * (p.y - c.y));
            from = p;
        }
        EXPECT_EQ(sweep > 0, line[1] == '3') << line;
        EXPECT_LE(std::fabs(sweep), std::numbers::pi + 1e-9) << line;
        prev = moves[i++].p;
    }
    EXPECT_EQ(i, moves.size());
}

size_t count(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(CommentText, FiltersForGCode) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Łódź (test)\nA", "Lodz [test] A"},
        {"zażółć gęślą jaźń", "zazolc gesla jazn"},
        {"中", "_"},
        {"a\r\nb", "a  b"},
        {"e\xCC\x81", "e"},           // decomposed e-acute
        {"a\xD6\xB0", "a"},           // a nonspacing mark outside the Latin block
        {"x\xFFy", "x_y"},            // a byte that is not UTF-8
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(comment(c.in), c.out) << c.in;
}

TEST(NCBody, StraightLinesDwellsAndFeeds) {
    std::vector<Move> moves = {rapid(1, 2, 5), cut(1, 2, -1), Move{V(1, 2, -1), false, std::nullopt, 0.5},
                               cut(3.25, -0.0000000001, -1, std::nullopt)};
    std::vector<std::string> expected = {"G0 X1 Y2 Z5", "G1 X1 Y2 Z-1 F300", "G4 P0.5", "G1 X3.25 Y0 Z-1"};
    EXPECT_EQ(ncBody(moves, false), expected);
    EXPECT_EQ(ncBody(moves, true), expected);
}

TEST(NCBody, QuarterCircleBecomesOneArcRelativeToItsStart) {
    for (bool ccw : {true, false}) {
        std::vector<Move> moves = {rapid(10, 0, 5), cut(10, 0, -1)};
        appendArc(moves, 0, 0, 10, 0, ccw ? std::numbers::pi / 2 : -std::numbers::pi / 2, -1);
        auto lines = ncBody(moves, true);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], std::string(ccw ? "G3 X0 Y10" : "G2 X0 Y-10") + " Z-1 I-10 J0 F300");
        expectFaithful(moves, lines);
        EXPECT_EQ(ncBody(moves, false).size(), moves.size());
    }
}

TEST(NCBody, RunsThatAreNoArcStayStraight) {
    std::vector<Move> collinear = {rapid(0, 0, 5), cut(0, 0, -1)};
    for (int k = 1; k <= 50; ++k) collinear.push_back(cut(0.7 * k, 0.3 * k, -1));
    // A radius-1000 bend over 20 mm: its sagitta, 0.05 mm, is below what is worth an arc.
    std::vector<Move> gentle = {rapid(1000, 0, 5), cut(1000, 0, -1)};
    appendArc(gentle, 0, 0, 1000, 0, 0.0199, -1, 0.0001);
    // Helix: Z changes along the circle.
    std::vector<Move> helix = {rapid(10, 0, 5), cut(10, 0, -1)};
    for (int k = 1; k <= 40; ++k) helix.push_back(cut(10 * std::cos(k * 0.04), 10 * std::sin(k * 0.04), -1 - 0.01 * k));
    // The feed changes at every point.
    std::vector<Move> feeds = {rapid(10, 0, 5), cut(10, 0, -1)};
    appendArc(feeds, 0, 0, 10, 0, 1, -1);
    for (size_t k = 2; k < feeds.size(); ++k) feeds[k].feed = 300 + double(k % 2);
    for (const auto* moves : {&collinear, &gentle, &helix, &feeds}) {
        auto lines = ncBody(*moves, true);
        EXPECT_EQ(count(lines, "G2"), 0u);
        EXPECT_EQ(count(lines, "G3"), 0u);
        EXPECT_EQ(lines.size(), moves->size());
    }
}

TEST(NCBody, TurnsOfBothSensesAreSeparateArcs) {
    // An S: a half turn counter-clockwise and a half turn clockwise, then a zig-zag of arcs with
    // rapid moves, dwells and long straight lines between them.
    std::vector<Move> moves = {rapid(10, 0, 5), cut(10, 0, -1)};
    appendArc(moves, 0, 0, 10, 0, std::numbers::pi * 0.9, -1);
    V p = moves.back().p;
    V c = V(p.x * 2, p.y * 2);  // centre of the mirrored turn
    double a0 = std::atan2(p.y - c.y, p.x - c.x);
    appendArc(moves, c.x, c.y, 10, a0, a0 - std::numbers::pi * 0.9, -1);
    moves.push_back(cut(100, 100, -1));
    moves.push_back(Move{V(100, 100, -1), false, std::nullopt, 1.0});
    appendArc(moves, 95, 100, 5, 0, 3, -1);
    moves.push_back(rapid(0, 0, 5));
    appendArc(moves, 0, 10, 10, -std::numbers::pi / 2, 0, 5);
    auto lines = ncBody(moves, true);
    expectFaithful(moves, lines);
    EXPECT_EQ(count(lines, "G3"), 3u);
    EXPECT_EQ(count(lines, "G2"), 1u);
    EXPECT_EQ(count(lines, "G4 P1"), 1u);
}

TEST(NCBody, LongArcsAndSpiralsStayFaithful) {
    // A full circle and a finely sampled large radius take a few arcs; an Archimedean spiral, whose
    // radius keeps growing, only arcs whose end agrees with their start radius.
    std::vector<Move> moves = {rapid(30, 0, 5), cut(30, 0, -2)};
    appendArc(moves, 0, 0, 30, 0, 2 * std::numbers::pi, -2);
    appendArc(moves, -1970, 0, 2000, 0, 0.3, -2, 0.0005);
    auto lines = ncBody(moves, true);
    expectFaithful(moves, lines);
    EXPECT_EQ(lines.size(), 2 + 3 + 1u) << lines[2] << "\n" << lines[3];
    V s = moves.back().p;
    for (int k = 1; k <= 3000; ++k) {
        double a = k * 0.01;
        moves.push_back(cut(s.x + (1 + 0.3 * a) * std::cos(a) - 1, s.y + (1 + 0.3 * a) * std::sin(a), -2));
    }
    lines = ncBody(moves, true);
    expectFaithful(moves, lines);
    EXPECT_GT(count(lines, "G3"), 6u);
}

// The body writer without any shortcut: every candidate run fitted from scratch and every chord measured
// by its angle, with the written arc required to hold (end on the circle through the start, every point
// near it). Used as the oracle for the fast writer.
std::optional<std::pair<V, bool>> plainFit(const std::vector<V>& q) {
    const double t = AdvancedCAM::arcTolerance;
    double sxx = 0, sxy = 0, sx = 0, syy = 0, sy = 0, sxf = 0, syf = 0, sf = 0, n = 0;
    for (const V& p : q) {
        double X = p.x - q[0].x, Y = p.y - q[0].y, f = X * X + Y * Y;
        sxx += X * X, sxy += X * Y, sx += X, syy += Y * Y, sy += Y, sxf += X * f, syf += Y * f, sf += f, n += 1;
    }
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    double det = det3(sxx, sxy, sx, sxy, syy, sy, sx, sy, n);
    if (std::fabs(det) <= 1e-18) return std::nullopt;
    double D = det3(-sxf, sxy, sx, -syf, syy, sy, -sf, sy, n) / det;
    double E = det3(sxx, -sxf, sx, sxy, -syf, sy, sx, -sf, n) / det;
    double F = det3(sxx, sxy, -sxf, sxy, syy, -syf, sx, sy, -sf) / det;
    double r2 = D * D / 4 + E * E / 4 - F;
    if (!(r2 > 0)) return std::nullopt;
    double r = std::sqrt(r2);
    if (!(r > 0.01 && r < 5000)) return std::nullopt;
    V c(q[0].x - D / 2, q[0].y - E / 2);
    auto dist = [&](const V& p) { return std::hypot(p.x - c.x, p.y - c.y); };
    double written = dist(q[0]);
    for (const V& p : q)
        if (std::fabs(dist(p) - r) >= t || std::fabs(dist(p) - written) >= t) return std::nullopt;
    if (std::fabs(dist(q.back()) - written) >= 0.00005) return std::nullopt;
    double total = 0;
    int way = 0;
    for (size_t k = 0; k + 1 < q.size(); ++k) {
        V u = q[k] - c, v = q[k + 1] - c;
        double a = std::atan2(cross(u, v), u.x * v.x + u.y * v.y);
        if (!(std::fabs(a) > 1e-12) || r * (1 - std::cos(a / 2)) > t) return std::nullopt;
        int w = a > 0 ? 1 : -1;
        if (way != 0 && w != way) return std::nullopt;
        way = w;
        total += std::fabs(a);
    }
    if (total > std::numbers::pi + 1e-9 || r * (1 - std::cos(total / 2)) < 0.05) return std::nullopt;
    return std::pair{c, way > 0};
}

std::vector<std::string> plainBody(const std::vector<Move>& moves) {
    auto n = [](double v) { return qv::ncNumber(v); };
    auto straight = [&](const Move& m) {
        return std::string(m.rapid ? "G0" : "G1") + " X" + n(m.p.x) + " Y" + n(m.p.y) + " Z" + n(m.p.z) +
               (m.feed ? " F" + n(*m.feed) : "");
    };
    std::vector<std::string> lines;
    std::optional<V> prev;
    for (size_t i = 0; i < moves.size();) {
        const Move& m = moves[i];
        if (m.dwell) {
            lines.push_back("G4 P" + n(*m.dwell));
            ++i;
            continue;
        }
        if (!m.rapid && i > 0 && prev && std::fabs(m.p.z - prev->z) <= 1e-9) {
            std::optional<std::pair<V, bool>> best;
            size_t end = i;
            std::vector<V> pts = {*prev, m.p};
            for (size_t j = i + 1; j < moves.size() && j - i + 1 <= 4000; ++j) {
                const Move& c = moves[j];
                if (c.rapid || c.dwell || std::fabs(c.p.z - m.p.z) > 1e-9 || c.feed != m.feed) break;
                pts.push_back(c.p);
                if (j < i + 2) continue;
                if (auto fit = plainFit(pts)) {
                    best = fit;
                    end = j;
                } else if (best || j - i > 400) {
                    break;
                }
            }
            if (best) {
                const V& e = moves[end].p;
                lines.push_back(std::string(best->second ? "G3" : "G2") + " X" + n(e.x) + " Y" + n(e.y) + " Z" +
                                n(e.z) + " I" + n(best->first.x - prev->x) + " J" + n(best->first.y - prev->y) +
                                (m.feed ? " F" + n(*m.feed) : ""));
                prev = e;
                i = end + 1;
                continue;
            }
        }
        lines.push_back(straight(m));
        prev = m.p;
        ++i;
    }
    return lines;
}

TEST(NCBody, MatchesThePlainWriterOnVariedPaths) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    size_t arcLines = 0;
    for (int round = 0; round < 6; ++round) {
        std::vector<Move> moves = {rapid(0, 0, 5), cut(0, 0, -1)};
        double heading = 0;
        while (moves.size() < 3000) {
            V at = moves.back().p;
            double kind = unit(random);
            if (kind < 0.35) {  // an arc, sometimes with noise or a slowly growing radius
                double r = 0.05 + 300 * std::pow(unit(random), 3);
                double sweep = (0.1 + 4 * unit(random)) * (unit(random) < 0.5 ? 1 : -1);
                double side = sweep > 0 ? 1 : -1;
                V c(at.x - side * r * std::sin(heading), at.y + side * r * std::cos(heading));
                double a0 = std::atan2(at.y - c.y, at.x - c.x);
                double chord = 0.0005 + 0.004 * unit(random);
                double noise = unit(random) < 0.3 ? 0.003 * unit(random) : 0;
                double grow = unit(random) < 0.2 ? 0.05 * unit(random) : 0;
                int steps = std::min(600, int(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - chord / r)))));
                for (int k = 1; k <= steps; ++k) {
                    double a = a0 + sweep * k / steps, rr = r + grow * k + noise * (unit(random) - 0.5);
                    moves.push_back(cut(c.x + rr * std::cos(a), c.y + rr * std::sin(a), -1));
                }
                heading += sweep;
            } else if (kind < 0.6) {  // a straight run of fine or coarse steps
                int count = unit(random) < 0.1 ? 450 : 1 + int(60 * unit(random));
                double step = unit(random) < 0.5 ? 0.05 + unit(random) : 2 + 20 * unit(random);
                for (int k = 1; k <= count; ++k)
                    moves.push_back(cut(at.x + k * step * std::cos(heading), at.y + k * step * std::sin(heading), -1));
            } else if (kind < 0.7) {  // a zig-zag
                for (int k = 1; k <= 30; ++k) moves.push_back(cut(at.x + 0.3 * k, at.y + 0.2 * (k % 2), -1));
            } else if (kind < 0.8) {  // a corner
                heading += (unit(random) - 0.5) * 3;
                moves.push_back(cut(at.x + std::cos(heading), at.y + std::sin(heading), -1));
            } else if (kind < 0.85) {  // a feed change
                moves.push_back(cut(at.x + std::cos(heading), at.y + std::sin(heading), -1, 450));
            } else if (kind < 0.9) {  // a dwell, or a lift and plunge
                if (unit(random) < 0.5) moves.push_back(Move{at, false, std::nullopt, 0.2});
                else moves.insert(moves.end(), {rapid(at.x, at.y, 5), cut(at.x, at.y, -1, 100)});
            } else {  // a helix step
                moves.push_back(cut(at.x + 0.5 * std::cos(heading), at.y + 0.5 * std::sin(heading), -1.001));
                moves.push_back(cut(moves.back().p.x, moves.back().p.y, -1));
            }
        }
        auto lines = ncBody(moves, true);
        EXPECT_EQ(lines, plainBody(moves)) << round;
        expectFaithful(moves, lines);
        arcLines += count(lines, "G2") + count(lines, "G3");
    }
    EXPECT_GT(arcLines, 60u);
}

// A straight run ending tangentially (or nearly) in an arc: short runs are absorbed into the arc, long
// ones stay lines, and the attempts that start inside the run end early; the body must stay the one
// the plain writer gives, at every length around the change.
TEST(NCBody, StraightRunsIntoArcsMatchThePlainWriter) {
    for (double radius : {2.0, 20.0, 200.0})
        for (double length : {0.3, 0.8, 1.5, 3.0, 8.0})
            for (double kink : {0.0, 0.002}) {
                std::vector<Move> moves = {rapid(0, 0, 5), cut(0, 0, -1)};
                const int steps = int(std::ceil(length / 0.1));
                for (int k = 1; k <= steps; ++k) moves.push_back(cut(length * k / steps, 0, -1));
                appendArc(moves, length, radius, radius, -std::numbers::pi / 2 + kink, 0.5, -1);
                const auto lines = ncBody(moves, true);
                EXPECT_EQ(lines, plainBody(moves)) << radius << " " << length << " " << kink;
                expectFaithful(moves, lines);
            }
}

// The moves of the body writer's benchmark, smaller: arcs of radius 1 to 200 mm sampled within 0.002 mm,
// each followed by a few long lines or, with `fine`, for half of them 20 to 220 collinear 0.5 mm steps;
// a rapid lift and plunge now and then.
std::vector<Move> benchmarkPath(size_t count, bool fine, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Move> moves = {rapid(0, 0, 5)};
    V at(0, 0, -1);
    double heading = 0;
    while (moves.size() < count) {
        if (unit(random) < 0.05) moves.insert(moves.end(), {rapid(at.x, at.y, 5), cut(at.x, at.y, -1, 100)});
        double r = 1 + 199 * unit(random) * unit(random);
        double sweep = (0.3 + 5.5 * unit(random)) * (unit(random) < 0.5 ? 1 : -1);
        double side = sweep > 0 ? 1 : -1;
        V c(at.x - side * r * std::sin(heading), at.y + side * r * std::cos(heading));
        double a0 = std::atan2(at.y - c.y, at.x - c.x);
        int steps = int(std::ceil(std::fabs(sweep) / (2 * std::acos(1 - 0.002 / r))));
        for (int k = 1; k <= steps && moves.size() < count; ++k) {
            double a = a0 + sweep * k / steps;
            moves.push_back(cut(c.x + r * std::cos(a), c.y + r * std::sin(a), -1, 600));
        }
        at = moves.back().p;
        heading += sweep;
        bool sampled = fine && unit(random) < 0.5;
        int segments = sampled ? 20 + int(200 * unit(random)) : 1 + int(5 * unit(random));
        double step = sampled ? 0.5 : 20 + 80 * unit(random);
        for (int k = 0; k < segments && moves.size() < count; ++k) {
            at = V(at.x + step * std::cos(heading), at.y + step * std::sin(heading), -1);
            moves.push_back(cut(at.x, at.y, -1, 600));
        }
    }
    return moves;
}

// FNV-1a 64 of the lines, each followed by a line feed.
std::uint64_t linesHash(const std::vector<std::string>& lines) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::string& line : lines) {
        for (unsigned char c : line) h = (h ^ c) * 1099511628211ull;
        h = (h ^ '\n') * 1099511628211ull;
    }
    return h;
}

// The written bodies of long benchmark-like paths, recorded from the writer before its arc search was
// made incremental: the text must not change by a byte.
TEST(NCBody, BenchmarkPathsKeepTheirRecordedText) {
    struct Case {
        bool fine;
        unsigned seed;
        std::uint64_t hash;
    } cases[] = {
        {true, 42, 0xa0f9880f9478569bull},
        {false, 42, 0x36ca8de15122c970ull},
        {true, 7, 0x033b181d07239347ull},
    };
    for (const Case& c : cases) {
        const auto lines = ncBody(benchmarkPath(40000, c.fine, c.seed), true);
        EXPECT_EQ(linesHash(lines), c.hash) << std::hex << "0x" << linesHash(lines) << " fine " << c.fine
                                            << " seed " << std::dec << c.seed << " lines " << lines.size();
    }
}

TEST(FitArc, AcceptsOnlyOneWayArcsUpToAHalfTurn) {
    auto circlePoints = [](double r, double a0, double a1, int n) {
        std::vector<V> pts;
        for (int k = 0; k < n; ++k) {
            double a = a0 + (a1 - a0) * k / (n - 1);
            pts.push_back(V(5 + r * std::cos(a), -3 + r * std::sin(a)));
        }
        return pts;
    };
    auto half = fitArc(circlePoints(10, 0, std::numbers::pi, 800));
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(half->centre.x, 5, 1e-9);
    EXPECT_NEAR(half->centre.y, -3, 1e-9);
    EXPECT_TRUE(half->ccw);
    auto cw = fitArc(circlePoints(10, 1, 0, 100));
    ASSERT_TRUE(cw.has_value());
    EXPECT_FALSE(cw->ccw);
    EXPECT_FALSE(fitArc(circlePoints(10, 0, 1, 3)));                       // too few points
    EXPECT_FALSE(fitArc(circlePoints(10, 0, std::numbers::pi + 0.01, 800)));  // more than a half turn
    EXPECT_FALSE(fitArc(circlePoints(0.009, 0, 3, 10)));                    // radius too small
    EXPECT_FALSE(fitArc(circlePoints(10, 0, 1, 5)));                        // chords too far from the arc
    auto back = circlePoints(10, 0, 1, 50);
    auto ret = circlePoints(10, 1, 0.5, 25);
    back.insert(back.end(), ret.begin() + 1, ret.end());
    EXPECT_FALSE(fitArc(back));  // turns back on itself
}

// The default corner settings slow 2 mm either side of a corner sharper than 60 degrees to 60 %.
TEST(SlowCorners, SplitsSidesNextToSharpCorners) {
    auto segments = [](const std::vector<Move>& out) {
        std::vector<std::pair<double, double>> s;  // (length, feed) of each flat move
        for (size_t k = 1; k < out.size(); ++k)
            if (!out[k].rapid && out[k].p.z == out[k - 1].p.z)
                s.emplace_back(std::round((out[k].p - out[k - 1].p).length() * 1e6) / 1e6, *out[k].feed);
        return s;
    };
    // A 10 x 3 rectangle entered by a plunge at (0, 0) and left by a rapid lift.
    std::vector<Move> moves = {rapid(0, 0, 5), cut(0, 0, -1, 100), cut(10, 0, -1), cut(10, 3, -1),
                               cut(0, 3, -1), cut(0, 0, -1), rapid(0, 0, 5)};
    auto out = slowCorners(moves, NCOutputOptions{});
    std::vector<std::pair<double, double>> expected = {
        {8, 300}, {2, 180},               // after the plunge: slowed only towards the corner
        {1.5, 180}, {1.5, 180},           // 3 mm between two corners: two slow halves
        {2, 180}, {6, 300}, {2, 180},     // 10 mm between two corners
        {1.5, 180}, {1.5, 300}};          // 3 mm, ending before the lift: the corner end only
    auto got = segments(out);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_DOUBLE_EQ(got[k].first, expected[k].first) << k;
        EXPECT_NEAR(got[k].second, expected[k].second, 1e-9) << k;
    }
    EXPECT_EQ(out.front(), moves.front());
    EXPECT_EQ(out[1], moves[1]);
    EXPECT_EQ(out.back(), moves.back());
    for (const Move& m : out) EXPECT_FALSE(m.dwell.has_value());

    // A 45-degree bend is not sharp; a switched-off factor and short lists change nothing.
    std::vector<Move> bend = {cut(0, 0, -1), cut(10, 0, -1), cut(20, 10, -1), cut(30, 10, -1)};
    EXPECT_EQ(slowCorners(bend, NCOutputOptions{}), bend);
    EXPECT_EQ(slowCorners({moves[0], moves[1]}, NCOutputOptions{}), (std::vector<Move>{moves[0], moves[1]}));
    NCOutputOptions off;
    off.cornerFactor = 1;
    EXPECT_EQ(slowCorners(moves, off), moves);
}

TEST(SlowCorners, ShortSideAfterAPlungeEndsAtItsCorner) {
    // 1.5 mm side after a plunge: no head, the tail takes half of it; the 5 mm side after it is slowed
    // for 2 mm from its corner and runs at full feed to its open end.
    std::vector<Move> moves = {cut(0, 0, 0, 100), cut(0, 0, -1, 100), cut(1.5, 0, -1), cut(1.5, 5, -1)};
    auto out = slowCorners(moves, NCOutputOptions{});
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[2], cut(0.75, 0, -1, 300));
    EXPECT_EQ(out[3], cut(1.5, 0, -1, 0.6 * 300));
    EXPECT_EQ(out[4], cut(1.5, 2, -1, 0.6 * 300));
    EXPECT_EQ(out[5], cut(1.5, 5, -1, 300));
}

TEST(FitArcsSwitch, ReadsTheArcSetting) {
    auto file = std::filesystem::temp_directory_path() / ("qv-ncarcs-" + std::to_string(::getpid()) + ".json");
    Settings settings(file);
    EXPECT_TRUE(NCOutputOptions::fromSettings(settings).fitArcs);  // missing
    settings.setValue("nc.arcs", false);
    EXPECT_FALSE(NCOutputOptions::fromSettings(settings).fitArcs);
    settings.setValue("nc.arcs", "false");  // not a Bool
    EXPECT_TRUE(NCOutputOptions::fromSettings(settings).fitArcs);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace qv
