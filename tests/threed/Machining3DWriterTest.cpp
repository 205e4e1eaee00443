// The 3D move writer, path thinning, time estimate and program text.
#include "threed/Machining3DWriter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>

#include "TestSupport.h"
#include "cam/PathBuilder.h"

namespace qv {
namespace {

using Machining3D::Writer;

// The expectations compare whole moves, so a rapid built here carries no feed and neither helper
// sets a dwell.
Move rapidTo(V p) { return Move{p, true, std::nullopt, std::nullopt}; }
Move feedTo(V p, double f) { return Move{p, false, f, std::nullopt}; }

TEST(Machining3DWriter, MovesOnlyWhereNeeded) {
    Writer w(5);
    w.retract();  // nowhere yet
    w.feed(V(1, 2, 3), 200);
    w.feed(V(1, 2, 3 + 1e-10), 200);  // already there
    w.rapid(V(1, 2, 3 + 1e-10));      // a rapid always moves
    w.retract();
    w.retract();  // already at the clearance height
    // Six calls leave three moves: the first retract has no position to rise from, the second feed
    // is within 1e-10 mm of the tool, and the last retract finds it already at 5.
    EXPECT_EQ(w.moves, (std::vector<Move>{feedTo(V(1, 2, 3), 200), rapidTo(V(1, 2, 3 + 1e-10)), rapidTo(V(1, 2, 5))}));
    EXPECT_EQ(w.at, V(1, 2, 5));
}

TEST(Machining3DWriter, ApproachGoesDownFastThenPlunges) {
    Writer w(5);
    // The fast height -1 splits the descent: rapid from 5 to -1, then only the last 1 mm down to
    // -2 at feed 100.
    w.approach(V(3, 4, -2), -1, 100);
    EXPECT_EQ(w.moves, (std::vector<Move>{rapidTo(V(3, 4, 5)), rapidTo(V(3, 4, -1)), feedTo(V(3, 4, -2), 100)}));

    // From below the clearance height: retract first; a fast height at or above clearance is skipped.
    w.approach(V(8, 4, 4.5), 6, 100);
    // The first three moves belong to the approach above, which left the tool at Z -2; hence the
    // rise to 5 before any sideways travel.
    EXPECT_EQ(std::vector<Move>(w.moves.begin() + 3, w.moves.end()),
              (std::vector<Move>{rapidTo(V(3, 4, 5)), rapidTo(V(8, 4, 5)), feedTo(V(8, 4, 4.5), 100)}));

    // A point at the clearance height: one rapid and no plunge.
    Writer top(5);
    top.approach(V(1, 1, 5), 6, 100);
    EXPECT_EQ(top.moves, (std::vector<Move>{rapidTo(V(1, 1, 5))}));
}

// The plain look-ahead: every point between anchor and candidate against the candidate's line.
std::vector<V> simplifyByScan(const std::vector<V>& pts, double tol) {
    if (pts.size() < 3) return pts;
    // Distance from p to the endless line through a and b: the length of the cross product of ab
    // and ap, divided by the length of ab.
    auto dist = [](V a, V b, V p) {
        V ab = b - a, ap = p - a;
        double len = std::sqrt(ab.x * ab.x + ab.y * ab.y + ab.z * ab.z);
        // A path that returns to its anchor gives no line direction, and dividing by that length
        // would yield NaN or noise, so the distance to the anchor itself counts.
        if (len <= 1e-12) return std::sqrt(ap.x * ap.x + ap.y * ap.y + ap.z * ap.z);
        V c(ab.y * ap.z - ab.z * ap.y, ab.z * ap.x - ab.x * ap.z, ab.x * ap.y - ab.y * ap.x);
        return std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) / len;
    };
    std::vector<V> out = {pts[0]};
    size_t anchor = 0;
    for (size_t i = 2; i < pts.size(); ++i) {
        // A kept span covers at most 399 steps, however straight the path; this also bounds the
        // work of the inner loop.
        bool ok = i - anchor <= 399;
        for (size_t k = anchor + 1; k < i && ok; ++k) ok = dist(pts[anchor], pts[i], pts[k]) <= tol;
        if (!ok) {
            // The point before the failing candidate was the last to pass, so it is kept and
            // becomes the new anchor. The next candidate then lies two points past it, leaving one
            // point between to test.
            out.push_back(pts[i - 1]);
            anchor = i - 1;
        }
    }
    // The loop can keep no point later than the second to last, so the end is added here exactly
    // once.
    out.push_back(pts.back());
    return out;
}

TEST(Machining3DSimplify, KeepsCornersEndsAndSpanLimit) {
    // The second point is 0.001 off the line to (2, 0, 0), within 0.002, and goes. Seen from the
    // line to (3, 1, 0) it is about 0.315 off, so the corner (2, 0, 0) stays.
    EXPECT_EQ(Machining3D::simplify({V(0, 0, 0), V(1, 0.001, 0), V(2, 0, 0), V(3, 1, 0)}, 0.002),
              (std::vector<V>{V(0, 0, 0), V(2, 0, 0), V(3, 1, 0)}));
    std::vector<V> line;
    for (int k = 0; k < 1000; ++k) line.push_back(V(k * 0.5, 2, -1));
    // Spans of 399 steps end at 399 and 798; the next would end at 1197, past the last point, 999.
    EXPECT_EQ(Machining3D::simplify(line, 0.01), (std::vector<V>{line[0], line[399], line[798], line[999]}));
    std::vector<V> two = {V(0, 0), V(1, 1)};
    EXPECT_EQ(Machining3D::simplify(two, 0.1), two);
}

TEST(Machining3DSimplify, EqualsThePlainScan) {
    // Flat stretches, gentle slopes, noise near the tolerance, repeated points and turns back.
    std::mt19937 random(7);
    // The noise exceeds the smallest tolerance used below, 0.001, yet even its full spread of
    // 0.008 stays under the largest, 0.05.
    std::uniform_real_distribution<double> noise(-0.004, 0.004);
    std::vector<V> pts;
    for (int k = 0; k < 6000; ++k) {
        double x = k * 0.1;
        double z = k < 1500 ? -3 : k < 3000 ? -3 + 0.2 * std::sin(x) : k < 4500 ? -1 + noise(random) : -1 - 0.001 * k;
        // Repeats the previous point, or at k = 0 doubles the start, to reach the case of an
        // anchor and candidate that coincide.
        if (k % 997 == 0) pts.push_back(pts.empty() ? V(x, 0, z) : pts.back());
        // The last 50 of each 1300 points run backwards in X: 125 at k = 1250, down to 120.1 at k
        // = 1299, then a jump to 130.
        pts.push_back(k % 1300 < 1250 ? V(x, 0.01 * std::sin(k), z) : V(x - 2 * (k % 1300 - 1250) * 0.1, 0, z));
    }
    for (double tol : {0.001, 0.005, 0.05}) EXPECT_EQ(Machining3D::simplify(pts, tol), simplifyByScan(pts, tol)) << tol;
}

TEST(Machining3DMinutes, RapidAtRapidRateFeedsAtLeastOne) {
    EXPECT_EQ(Machining3D::minutes({}), 0);
    EXPECT_EQ(Machining3D::minutes({rapidTo(V(1, 1, 1))}), 0);
    EXPECT_DOUBLE_EQ(Machining3D::minutes({rapidTo(V(0, 0, 0)), rapidTo(V(3000, 0, 0))}), 1);
    // The length is taken in space: 360 and 480 give 600 mm, which at 1200 mm/min is half a
    // minute.
    EXPECT_DOUBLE_EQ(Machining3D::minutes({rapidTo(V(0, 0, 0)), feedTo(V(0, 360, 480), 1200)}), 0.5);
    std::vector<Move> mixed = {rapidTo(V(0, 0, 5)),
                               Move{V(0, 0, 0), false, std::nullopt, std::nullopt},  // no feed: rapid rate
                               feedTo(V(3, 0, 0), 0),                               // counts as 1 mm/min
                               Move{V(3, 0, 0), false, 100.0, 30.0}};               // dwell not counted
    // 5 mm at the rapid rate of 3000 mm/min, then 3 mm at 1 mm/min; the last move has no length,
    // so its feed adds nothing.
    EXPECT_DOUBLE_EQ(Machining3D::minutes(mixed), 5.0 / 3000 + 3);
}

TEST(Machining3DProgram, WritesTheWholeProgram) {
    std::vector<Move> moves = {rapidTo(V(0, 0, 5)), feedTo(V(0, 0, -1.25), 300), feedTo(V(10, 0.0000001, -1.25), 1200),
                               rapidTo(V(10, 0, 5))};
    // A closing parenthesis or a line break would end a G-code comment early, so the name's
    // parentheses become brackets and the note's line break a space.
    auto p = Machining3D::program("Łódź (test)", "zgrubna", moves, 8, 6, false, 18000, 5,
                                  {"Zgrubna: zejscie 1 mm", "linia\ndruga"});
    EXPECT_EQ(p.text,
              "(Quorvane 0.5 - Mach3 - mm)\n"
              "(Lodz [test] - zgrubna)\n"
              "(Obrobka 3D z mapy wysokosci; frez plaski D6)\n"
              "(Zgrubna: zejscie 1 mm)\n"
              "(linia druga)\n"
              "G21 G90 G17 G94 G40 G49 G80\n"
              "G54\n"
              "G64\n"
              "G0 Z5\n"
              "T8 M6\n"
              "G0 Z5\n"
              "S18000 M3\n"
              "G0 X0 Y0 Z5\n"
              "G1 X0 Y0 Z-1.25 F300\n"
              "G1 X10 Y0.0000001 Z-1.25 F1200\n"
              "G0 X10 Y0 Z5\n"
              "G0 Z5\n"
              "M5\n"
              "M9\n"
              "M30\n");
    // The moves stay as given: the extra G0 Z5 lines around the tool change and at the end exist
    // only in the text.
    EXPECT_EQ(p.moves, moves);
    EXPECT_EQ(p.toolNumber, 8);
    EXPECT_EQ(p.toolDiameter, 6);
    EXPECT_EQ(p.toolProfile, "EndMill");
    EXPECT_FALSE(p.vAngle.has_value());
}

// No 3D program holds a coordinate that a 2D path would refuse.
TEST(Machining3DProgram, CoordinatesOfTheDrawingsSizeAreRefused) {
    // Returns the refusal's text, or an empty string when the program is accepted.
    const auto make = [](V to, double clearance = 5) {
        return test::thrownMessage(
            [&] { Machining3D::program("m", "zgrubna", {rapidTo(V(0, 0, 5)), feedTo(to, 300)}, 2, 6, false, 1000, clearance, {}); });
    };
    const std::string limit(AdvancedCAM::pathCoordinateLimitMessage);
    EXPECT_EQ(make(V(1e300, 0, 0)), limit);
    EXPECT_EQ(make(V(0, -10'000'000, 0)), limit);
    // NaN compares false with every bound, so a plain "greater than the limit" test would let it
    // through.
    EXPECT_EQ(make(V(0, 0, std::nan(""))), limit);
    EXPECT_EQ(make(V(0, 0, 0), 1e300), limit);
    EXPECT_EQ(make(V(9'999'999, -9'999'999, -9'999'999)), "");
}

TEST(Machining3DProgram, NumbersIgnoreTheLocale) {
    // With a null locale setlocale only queries; a later call may overwrite the string it returns,
    // hence the copy.
    const char* before = std::setlocale(LC_ALL, nullptr);
    std::string saved = before ? before : "C";
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) GTEST_SKIP() << "pl_PL.UTF-8 is not installed";
    auto p = Machining3D::program("a", "b", {feedTo(V(1.5, -0.25, 2), 150.5)}, 1, 3.175, false, 12000.5, 2.5, {});
    // The locale belongs to the whole process, so it is restored before the checks.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_NE(p.text.find("\nG1 X1.5 Y-0.25 Z2 F150.5\n"), std::string::npos);
    EXPECT_NE(p.text.find(" D3.175)"), std::string::npos);
    EXPECT_NE(p.text.find("\nS12000.5 M3\n"), std::string::npos);
    EXPECT_EQ(p.text.find(','), std::string::npos);
}

TEST(Machining3DProgram, BallToolWithoutToolChangeNeverFitsArcs) {
    std::vector<Move> moves = {rapidTo(V(10, 0, 5)), feedTo(V(10, 0, -1), 300)};
    // The points follow a circle of radius 10 at constant Z, counterclockwise through 1.6 radians,
    // a path that a G3 arc would describe.
    for (int k = 1; k <= 40; ++k) moves.push_back(feedTo(V(10 * std::cos(k * 0.04), 10 * std::sin(k * 0.04), -1), 300));
    // Tool number 0 stands for no tool change, and the tiny diameter and large speed would tempt a
    // general number format into exponents.
    auto p = Machining3D::program("m", "wykanczajaca", moves, 0, 0.000000001, true, 1e7, 25.4, {});
    EXPECT_NE(p.text.find("frez kulisty D0)\n"), std::string::npos);
    EXPECT_EQ(p.text.find(" M6"), std::string::npos);
    size_t clearanceLines = 0;
    // Advancing by one character still finds two adjacent clearance lines, which share a line
    // break.
    for (size_t at = 0; (at = p.text.find("\nG0 Z25.4\n", at)) != std::string::npos; ++at) ++clearanceLines;
    EXPECT_EQ(clearanceLines, 2u);
    EXPECT_NE(p.text.find("\nS10000000 M3\n"), std::string::npos);
    EXPECT_EQ(p.text.find("G3"), std::string::npos);
    EXPECT_EQ(p.text.find_first_of("eE"), p.text.find("e 0.5"));  // only in the first comment line
    EXPECT_EQ(p.toolProfile, "BallNose");
}

}  // namespace
}  // namespace qv
