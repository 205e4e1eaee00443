// Round-trip comparisons: the Hausdorff distance, project reports and the G-code reader and report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "interchange/RoundTrip.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"

namespace qv {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(Hausdorff, EmptyFarAndNonFiniteLists) {
    EXPECT_EQ(RoundTrip::hausdorff({}, {}), 0);
    EXPECT_TRUE(std::isinf(RoundTrip::hausdorff({V(0, 0)}, {})));
    EXPECT_TRUE(std::isinf(RoundTrip::hausdorff({}, {V(0, 0)})));
    // A far point of one list is measured to the nearest point of the other, however far that is.
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(0, 0), V(1, 0)}, {V(0.5, 0), V(40, 30)}), std::hypot(39, 30));
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(0, 0)}, {V(3.5, 4.5)}), std::hypot(3.5, 4.5));
    EXPECT_DOUBLE_EQ(RoundTrip::hausdorff({V(-0.2, -0.2), V(NAN, 1)}, {V(0.1, -0.2), V(INFINITY, 0)}), 0.3);
}

// The distance on lists where most points share one spot, as the samples of many tiny arcs do, and
// on spread lists with far stragglers, against the distance measured pair by pair.
TEST(Hausdorff, EqualsThePairwiseDistanceOnPiledAndSpreadPoints) {
    const auto pairwise = [](const std::vector<V>& p, const std::vector<V>& q) {
        const auto directed = [](const std::vector<V>& from, const std::vector<V>& to) {
            double worst = 0;
            for (const V& a : from) {
                double best = INFINITY;
                for (const V& b : to) best = std::min(best, std::hypot(a.x - b.x, a.y - b.y));
                worst = std::max(worst, best);
            }
            return worst;
        };
        return std::max(directed(p, q), directed(q, p));
    };
    std::vector<V> piled, spread, other;
    for (int i = 0; i < 1500; ++i) {
        piled.push_back(i % 3 ? V(5, 5) : V(5 + 1e-4 * (i % 7), 5 - 1e-4 * (i % 5)));
        spread.emplace_back(std::fmod(i * 7.31, 40.0), std::fmod(i * 3.17, 25.0));
        other.emplace_back(std::fmod(i * 5.77, 40.0) + 0.01, std::fmod(i * 2.93, 25.0) - 0.02);
    }
    spread.emplace_back(300, -200);
    piled.emplace_back(5.3, 4.9);
    for (const auto& [p, q] : std::vector<std::pair<std::vector<V>, std::vector<V>>>{
             {piled, spread}, {spread, other}, {piled, piled}, {other, piled}})
        EXPECT_DOUBLE_EQ(RoundTrip::hausdorff(p, q), pairwise(p, q));
}

// A project of two rectangles with one profile operation on the first.
Project withOperation(const std::string& depth, const std::string& name = "Profil") {
    Project project = Project::blank();
    project.addRect(V(0, 0), 10, 10);
    project.addRect(V(20, 0), 10, 10);
    xmlNode* part = ensure(ensure(project.root(), "parts"), "part");
    xmlNode* op = appendElement(ensure(part, "machineops"), "profile");
    put(op, "Name", name);
    setText(appendElement(appendElement(op, "primitive"), "prim"), "1");
    put(op, "TargetDepth", depth);
    put(op, "CutWidth", "1.5");
    project.setChanged(true);
    project.reload();
    return project;
}

TEST(CompareProjects, ParameterTextsAndNumbers) {
    EXPECT_EQ(RoundTrip::compareProjects(withOperation("-6"), withOperation("-6.0")).problems, 0);
    Project comma = withOperation("-6");
    put(comma.operations().front().node(), "CutWidth", "1,5");
    const RoundTripReport report = RoundTrip::compareProjects(withOperation("-6"), comma);
    EXPECT_EQ(report.problems, 1);
    EXPECT_TRUE(contains(report.text(), "UWAGA   „Profil”: CutWidth: 1.5→1,5")) << report.text();
}

TEST(CompareProjects, OperationsPairedBySourcesAndKindWhenRenamed) {
    const RoundTripReport report = RoundTrip::compareProjects(withOperation("-6"), withOperation("-5", "Inna nazwa"));
    EXPECT_TRUE(contains(report.text(), "„Profil”: TargetDepth: -6→-5")) << report.text();
    EXPECT_FALSE(contains(report.text(), "Brak operacji"));
}

TEST(CompareProjects, MissingIdsAreListedInIdOrderAndCut) {
    Project a = Project::blank();
    for (int i = 0; i < 15; ++i) a.addCircle(V(i * 10, 0), 2);
    Project b = Project::blank();
    b.addCircle(V(0, 0), 2);
    const RoundTripReport report = RoundTrip::compareProjects(a, b);
    EXPECT_EQ(report.lines.front(), "UWAGA   Obiekty: 15 → 1; brakuje: 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13; nowe: ");
}

TEST(CompareProjects, ShapesWithoutPointsAreNotCompared) {
    Project a = Project::blank();
    a.addCircle(V(0, 0), 2);
    Project b(a.data());
    setAttr(b.shapes().front().node(), "d", "x");
    b.setChanged(true);
    b.reload();
    const RoundTripReport report = RoundTrip::compareProjects(a, b);
    EXPECT_EQ(report.problems, 0) << report.text();
    EXPECT_TRUE(contains(report.text(), "OK      Geometria zgodna (odchyłka ≤ 0,001 mm)"));
}

TEST(ParseNC, MovesAndWords) {
    // A plunge adds one point; G01 reads as G1; lower case reads like upper case; words in comments do
    // not move the tool.
    const RoundTrip::NCPath plunge = RoundTrip::parseNC("g0 x1 y2 z5\nG01 Z-1 F100 (X50 Y50)\n; X9\nG1 X1.04 ;Y4\n");
    EXPECT_EQ(plunge.lines, 2);
    ASSERT_EQ(plunge.cut.size(), 2u);
    EXPECT_EQ(plunge.cut[0], V(1, 2, -1));
    EXPECT_NEAR(plunge.cut[1].x, 1.04, 1e-12);
    EXPECT_EQ(plunge.minZ, -1);

    // A tiny arc still gives two points; an arc back to its start is a whole circle.
    const RoundTrip::NCPath tiny = RoundTrip::parseNC("G0 X0 Y0 F100\nG2 X0.05 Y0.05 I0.05 J0\n");
    EXPECT_EQ(tiny.cut.size(), 2u);
    const RoundTrip::NCPath circle = RoundTrip::parseNC("G0 X10 Y0 F100\nG2 X10 Y0 I-10 J0\n");
    EXPECT_EQ(circle.arcs, 1);
    double lowest = 0;
    for (const V& p : circle.cut) lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, -10, 1e-3);

    // R arcs: a half circle has its centre on the chord; counter-clockwise from (0, 0) round (5, 0) it
    // passes below.
    const RoundTrip::NCPath radius = RoundTrip::parseNC("G0 X0 Y0 F100\nG3 X10 Y0 R5\n");
    for (const V& p : radius.cut) EXPECT_NEAR(std::hypot(p.x - 5, p.y), 5, 1e-9);
    EXPECT_LT(radius.cut[radius.cut.size() / 2].y, -4.9);
}

// A move is measured before it is sampled: a program whose path would take more points than a comparison
// holds is refused at once, however few its lines.
TEST(ParseNC, RefusesProgramsBeyondThePointBudget) {
    for (const char* program : {"F100 G1 X2000000\n", "G0 X0 Y0 F100\nG2 X0 Y0 I300000 J0\n", "G0 X0 Y0 F100\nG1 X999000\n",
                                "G0 X150000 Y0 F100\nG2 X150000 Y0 I-150000 J0\n", "G0 X0 Y0 F100\nG1 X50000\nG1 X0\nG1 X50000\n"})
        EXPECT_EQ(test::thrownMessage([&] { RoundTrip::parseNC(program); }), "Program G-code jest za długi do porównania.")
            << program;
    // 100 m of path is read.
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 F100\nG1 X50000\nG1 X0\n").cut.size(), RoundTrip::maxNCPoints);
}

// Only a line feed or a carriage return ends a line: a form feed, U+0085 or U+2028 in a comment is part of the
// comment, and outside one a character the comparison does not read.
TEST(ParseNC, LinesEndOnlyAtLineFeedOrCarriageReturn) {
    const std::string start = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10\n";
    for (const char* separator : {"\f", "\v", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        SCOPED_TRACE(testing::PrintToString(separator));
        const RoundTrip::NCPath cut = RoundTrip::parseNC(start + "(note" + separator + "G1 Z-5 X40 Y40)\nG1 Y10\n");
        EXPECT_EQ(cut.minZ, -1);
        EXPECT_EQ(cut.lines, 3);
        const RoundTrip::NCPath ended = RoundTrip::parseNC(start + "(end" + separator + "M2)\nG1 Y10\n");
        EXPECT_EQ(ended.lines, 3);
        EXPECT_NE(test::thrownMessage([&] { RoundTrip::parseNC(start + "G1 Y5" + separator + "Y10\n"); }), "");
    }
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::parseNC(start + "G1 X5\fY10\n"); }),
              "Linia 4: znak „U+000C” — porównanie nie obsługuje tego znaku.");
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::parseNC(start + "G1 X5 \xE2\x80\xA8 Y10\n"); }),
              "Linia 4: znak „U+2028” — porównanie nie obsługuje tego znaku.");
    // CR, LF and CR LF each end one line.
    EXPECT_EQ(test::thrownMessage([] { RoundTrip::parseNC("G0 X0\rG0 Y0\r\nG0 Z0\nG0 X1 X2\n"); }),
              "Linia 4: X1, X2 (ta sama litera dwa razy) — sterownik nie wykona tego wiersza.");
}

// Coordinates that are not finite, or beyond 10,000,000 mm, name their line (CR LF is one line end).
TEST(ParseNC, RefusesCoordinatesThatAreNotFiniteOrBeyondAnyMachine) {
    const std::string huge(400, '9');
    struct Case {
        std::string program;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"G0 X0 Y0 F100\nG1 X" + huge + "\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\r\n\r\nG1 Y-" + huge + "\r\n", "Nieprawidłowa liczba w wierszu 3."},
        {"G0 X0 Y0 F100\nG1 Z-1\nG1 X10000000.001\n", "Nieprawidłowa liczba w wierszu 3."},
        {"G0 X0 Y0 F100\nG2 X1 Y0 I" + huge + " J0\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG2 X1 Y0 R-10000001\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 (X" + huge + ")\nG0 X-10000000 Y10000000 F" + huge + "\n", ""},
        // Words that do not read as a plain number are refused, not skipped.
        {"G0 X0 Y0 F100\nG1 Xnan Y1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 Y1 Xinf\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X1e308\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X1E-3\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X- Y1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG2 X1 Y0 I J0\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 Z-1\nG1 X .5 Y1.\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::thrownMessage([&] { RoundTrip::parseNC(c.program, 1000); }), c.message) << c.program;
}

// One path in millimetres, absolute: a plunge, a line, a quarter arc and a line.
const std::string referenceProgram =
    "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nG0 Z5\nM30\n";

// The same path in inches, with every number written to 15 significant digits.
std::string inInches(const std::string& distanceMode, const std::vector<std::string>& lines) {
    std::string out = "G20 " + distanceMode + "\n";
    for (const std::string& line : lines) out += line + "\n";
    return out;
}
std::string inch(double mm) { return formatGeneral(mm / 25.4, 15); }

// A program is read as a controller runs it: units, distance, arc-centre and plane modes, comments anywhere
// in a line, to its end and no further; a number it cannot read refuses the comparison instead of being
// read as a shorter one.
TEST(CompareNC, ReadsProgramsAsAControllerDoes) {
    const std::string differs = "(the paths differ)";
    struct Case {
        const char* what;
        std::string program;
        std::string refusal;  // empty: the comparison runs and finds the same path; differs: another path
    };
    const std::string body = referenceProgram.substr(0, referenceProgram.size() - 4);  // without "M30\n"
    ASSERT_EQ(body + "M30\n", referenceProgram);
    const std::string away = "G1 X0 Y0 Z-3\n";  // a cut that would change both the depth and the path
    const size_t arc = referenceProgram.find("G3 "), last = referenceProgram.find("G1 X30");
    auto before = [](const std::string& program, size_t at, const std::string& inserted) {
        return program.substr(0, at) + inserted + program.substr(at);
    };
    const std::vector<Case> cases = {
        {"the reference itself", referenceProgram, ""},
        {"inches (G20)",
         inInches("G90", {"G0 X0 Y0 Z" + inch(1), "G1 F4 Z" + inch(-1), "G1 X" + inch(20) + " Y0",
                          "G3 X" + inch(30) + " Y" + inch(10) + " I0 J" + inch(10), "G1 X" + inch(30) + " Y" + inch(20)}),
         ""},
        {"units set after the words on the same line",
         "G0 X0 Y0 Z" + inch(1) + " G20\nG1 F4 Z" + inch(-1) + "\nG21\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\n", ""},
        {"incremental positions (G91)", "G0 X0 Y0 Z1\nG91\nG1 Z-2 F100\nG1 X20\nG3 X10 Y10 I0 J10\nG1 Y10\nG90\nG0 Z5\n", ""},
        {"incremental positions in inches",
         inInches("G91", {"G0 Z" + inch(1), "G1 F4 Z" + inch(-2), "G1 X" + inch(20), "G3 X" + inch(10) + " Y" + inch(10) +
                                                                                     " I0 J" + inch(10),
                          "G1 Y" + inch(10)}),
         ""},
        {"absolute arc centres (G90.1)", "G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I20 J10\nG1 X30 Y20\n", ""},
        {"arc centres relative again (G91.1)",
         "G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG91.1 G1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\n", ""},
        {"G90.1 inside a comment changes nothing",
         "G0 X0 Y0 Z1 (G90.1)\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\n", ""},
        {"words after an inline comment",
         "G0 X0 (start) Y0 Z1\nG1 (down) Z-1 F100\nG1 X20 (c) Y0\nG3 X30 (arc) Y10 I0 (centre) J10\nG1 X30 (c) Y20\n", ""},
        {"semicolon comments", "G0 X0 Y0 Z1 ; X50\nG1 Z-1 F100;Z-9\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20 ; (Y99\n", ""},
        {"a decimal comma", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30,5 Y20\n",
         "Nieprawidłowa liczba w wierszu 5."},
        {"two decimal points", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20.0.7 Y0\n", "Nieprawidłowa liczba w wierszu 3."},
        {"a G word that does not read", "G0 X0 Y0 Z1\nG1.0.1 Z-1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"a comma in a comment", "G0 X0 Y0 Z1 (X10,5)\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\n", ""},
        {"incremental moves past the machine", "G91\nG1 Z-9000000 F100\nG1 Z-9000000\n", "Nieprawidłowa liczba w wierszu 3."},
        // The program ends after the line of M2 or M30, or at a closing percent sign.
        {"moves after M30", referenceProgram + away, ""},
        {"moves after M2", body + "M2\n" + away, ""},
        {"moves after M02 on the line of the last move", body + "M02 G0 Z6\n" + away, ""},
        {"moves after a closing percent sign", "%\n" + body + "%\n" + away, ""},
        {"moves after a lone percent sign", body + " % (koniec)\n" + away + "%\n", ""},
        {"an opening percent sign after blank lines", "\n  \n%\n" + body + "%\n" + away, ""},
        {"a pause goes on", "%\n" + before(body, last, "M0\nM1\n") + "%\n", ""},
        {"the moves after a pause count", body + "M0\n" + away, differs},
        {"a percent sign with a word is no end", body + "% G1 X0 Y0 Z-3\n",
         "Linia 8: znak „%” — porównanie nie obsługuje tego znaku."},
        {"an M word that does not read", body + "M\n" + away, "Nieprawidłowa liczba w wierszu 8."},
        // Arcs turn in the plane selected, not always in XY.
        {"the arc's words in G18", "G18\n" + referenceProgram,
         "Linia 6: J10 (słowo spoza płaszczyzny łuku) — sterownik nie wykona tego wiersza."},
        {"the arc's words in G19", before(referenceProgram, arc, "G19 "),
         "Linia 5: I0 (słowo spoza płaszczyzny łuku) — sterownik nie wykona tego wiersza."},
        {"an arc across G18", before(referenceProgram, arc, "G18 G2 X30 Y0 Z-1 I5 K0\nG17 G0 X20 Y0\n"), differs},
        {"back to G17", "G18\n" + before(referenceProgram, arc, "G17 "), ""},
        {"an arc in a plane of U, V and W", "G18.1\n" + referenceProgram,
         "Łuk w płaszczyźnie G18.1 w wierszu 6: porównanie czyta łuki tylko w płaszczyznach G17, G18 i G19."},
        {"no arc in G19.1", "G19.1\n" + referenceProgram.substr(0, arc) + "G1 X30 Y10\n" + referenceProgram.substr(last),
         differs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundTripReport report;
        const std::string refusal = test::thrownMessage([&] { report = RoundTrip::compareNC(referenceProgram, c.program); });
        if (c.refusal == differs) {
            EXPECT_EQ(refusal, "");
            EXPECT_GT(report.problems, 0) << report.text();
            continue;
        }
        EXPECT_EQ(refusal, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(report.problems, 0) << report.text();
            EXPECT_TRUE(contains(report.text(), "OK      Ścieżki na dnie pokrywają się")) << report.text();
        }
    }
}

// An arc turns in the plane its program selected, counter-clockwise (G3) as the plane's normal sees it:
// G17 XY seen from +Z, G18 ZX from +Y, G19 YZ from +X (LinuxCNC's interpreter reads G18 G2 X10 Z-1 I5 K0
// from X0 Z-1 as clockwise from Z towards X). Across the XY plane its lowest point is one of its samples.
TEST(CompareNC, ArcsTurnInTheirPlane) {
    struct Case {
        std::string arc;  // from X0 Y0 Z-1
        V centre;         // on the arc's start plane
        int normal;       // the axis along the plane's normal: 0 X, 1 Y, 2 Z
        V through;        // a point halfway along the arc
        double minZ;
    };
    const std::vector<Case> cases = {
        {"G18 G2 X10 Z-1 I5 K0", V(5, 0, -1), 1, V(5, 0, -6), -6},
        {"G18 G2 X10 Z-1 R5", V(5, 0, -1), 1, V(5, 0, -6), -6},
        {"G90.1 G18 G2 X10 Z-1 I5 K-1", V(5, 0, -1), 1, V(5, 0, -6), -6},
        {"G18 G3 X10 Z-1 I5 K0", V(5, 0, -1), 1, V(5, 0, 4), -1},
        {"G18 G2 X10 Y7 Z-1 I5 K0", V(5, 0, -1), 1, V(5, 3.5, -6), -6},
        {"G19 G3 Y10 Z-1 J5 K0", V(0, 5, -1), 0, V(0, 5, -6), -6},
        {"G19 G2 Y10 Z-1 J5 K0", V(0, 5, -1), 0, V(0, 5, 4), -1},
        {"G17 G2 X10 Y0 I5 J0", V(5, 0, -1), 2, V(5, 5, -1), -1},
        {"G17 G3 X10 Y0 Z-2 I5 J0", V(5, 0, -1), 2, V(5, -5, -1.5), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arc);
        const RoundTrip::NCPath path = RoundTrip::parseNC("G0 X0 Y0 Z-1 F100\n" + c.arc + "\n");
        ASSERT_EQ(path.arcs, 1);
        ASSERT_GT(path.cut.size(), 300u);
        double lowest = INFINITY, nearest = INFINITY;
        for (const V& p : path.cut) {
            const V d = p - c.centre;
            const double across = c.normal == 0   ? std::hypot(d.y, d.z)
                                  : c.normal == 1 ? std::hypot(d.x, d.z)
                                                  : std::hypot(d.x, d.y);
            EXPECT_NEAR(across, 5, 1e-9) << p.x << " " << p.y << " " << p.z;
            lowest = std::min(lowest, p.z);
            const V off = p - c.through;
            nearest = std::min(nearest, std::hypot(off.x, off.y, off.z));
        }
        EXPECT_LT(nearest, 0.03);
        EXPECT_NEAR(path.minZ, c.minZ, 1e-12);
        EXPECT_NEAR(lowest, path.minZ, 1e-12);
    }
}

// Words the comparison does not follow are refused by name, never passed over: cycles, offsets, a second
// coordinate system, compensation, subroutines and control flow, parameters, block delete, other axes.
TEST(CompareNC, RefusesWordsItDoesNotFollow) {
    const std::string square = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n";
    auto refusal = [](int line, const std::string& word, const std::string& what) {
        return "Linia " + std::to_string(line) + ": " + word + " (" + what + ") — porównanie nie obsługuje tego słowa.";
    };
    struct Case {
        std::string program;
        std::string message;
    };
    const std::vector<Case> cases = {
        {square + "G81 X20 Y20 Z-8 R2\n", refusal(8, "G81", "cykl wiercenia")},
        {"G0 X20 Y20 Z5\ng83 x20 y20 z-8 r2 q1 F100\n", refusal(2, "G83", "cykl wiercenia")},
        {"G73 X20 Y20 Z-8 R2 Q1 F100\n", refusal(1, "G73", "cykl wiercenia")},
        {"G76 P1 Z-5 I1 J1 K1\n", refusal(1, "G76", "cykl gwintowania")},
        {"G89 X20 Y20 Z-8 R2 P1 F100\n", refusal(1, "G89", "cykl wytaczania")},
        {"G92 X-30\n" + square, refusal(1, "G92", "przesunięcie współrzędnych")},
        {"G52 X30\n" + square, refusal(1, "G52", "przesunięcie współrzędnych")},
        {"G10 L2 P1 X30\n" + square, refusal(1, "G10", "przesunięcie współrzędnych")},
        {"G10 L20 P1 X30\n" + square, refusal(1, "G10", "przesunięcie współrzędnych")},
        {"G92.1\n" + square, refusal(1, "G92.1", "przesunięcie współrzędnych")},
        {"G54\n" + square + "G55\n" + square, refusal(9, "G55", "zmiana układu współrzędnych")},
        {square + "G59.3\n" + square, refusal(8, "G59.3", "zmiana układu współrzędnych")},
        {"G0 X0 Y0\nG56\n" + square, refusal(2, "G56", "zmiana układu współrzędnych")},
        {"G53 G0 X0 Y0\n" + square, refusal(1, "G53", "ruch poza współrzędnymi programu")},
        {"G28\n" + square, refusal(1, "G28", "ruch poza współrzędnymi programu")},
        {"o100 sub\nG1 X50 Y50 Z-5 F100\no100 endsub\n" + square, refusal(1, "O100 sub", "podprogram lub sterowanie przebiegiem")},
        {"O<wiersz> call [1]\n" + square, refusal(1, "O<wiersz> call", "podprogram lub sterowanie przebiegiem")},
        {"o101 if [#1 GT 2]\n", refusal(1, "O101 if", "podprogram lub sterowanie przebiegiem")},
        {"o102 while [#1 LT 3]\n", refusal(1, "O102 while", "podprogram lub sterowanie przebiegiem")},
        {"N10 O103 endsub\n", refusal(1, "O103 endsub", "podprogram lub sterowanie przebiegiem")},
        {"O104 else (G1 X1)\n", refusal(1, "O104 else", "podprogram lub sterowanie przebiegiem")},
        {square + "M98 P100\n", refusal(8, "M98", "podprogram lub sterowanie przebiegiem")},
        {"T1 M6\nG41 D1\n" + square, refusal(2, "G41", "kompensacja promienia narzędzia")},
        {"G42.1 D3\n" + square, refusal(1, "G42.1", "kompensacja promienia narzędzia")},
        {"T1 M6 G43 H1\n" + square, refusal(1, "G43", "korekcja długości narzędzia")},
        {"G43\n" + square, refusal(1, "G43", "korekcja długości narzędzia")},
        {"H1\n" + square, refusal(1, "H1", "korekcja długości narzędzia")},
        {"#1 = 30\n" + square, refusal(1, "#", "parametr lub zmienna")},
        {"/G1 X50 Y50 Z-5 F100\n" + square, refusal(1, "/", "pomijanie bloku")},
        {square + "G1 A90\n", refusal(8, "A90", "oś dodatkowa")},
        {square + "G5.2 X1 Y1 P1 L3\n", refusal(8, "G5.2", "ruch po krzywej")},
        {square + "G12 I5\n", refusal(8, "G12", "nieznane słowo")},
        {square + "M66 P0\n", refusal(8, "M66", "nieznane słowo")},
        {square + "G2 X0 Y0 I5 P2\n", refusal(8, "P2", "liczba obrotów łuku")},
        {square + "E5\n", refusal(8, "E5", "nieznane słowo")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNC(square, c.program); }), c.message) << c.program;

    // What this program's writers put around the moves leaves the path alone.
    const std::string framed = "%\n(Quorvane)\nN10 G21 G90 G17 G94 G40 G49 G80\nG91.1\nG54\nG64 P0.01\nG61\nT1 M6\n"
                               "M3 S12000\nG4 P2.5\nM8\n" + square + "M5 M9\nG0 X0 Y0\nM30\n%\n";
    const RoundTripReport report = RoundTrip::compareNC(square, framed);
    EXPECT_EQ(report.problems, 0) << report.text();
    // A program in one coordinate system throughout is read in it.
    EXPECT_EQ(RoundTrip::compareNC(square, "G55\n" + square + "G55\n").problems, 0);
}

// A line a controller stops at is refused: a letter twice, two words of one group, a word no command of its
// line uses, an arc that cannot be run.
TEST(CompareNC, RefusesLinesAControllerStopsAt) {
    const std::string start = "G0 X0 Y0 Z1\nG1 Z-1 F100\n";
    auto refusal = [](const std::string& words, const std::string& why) {
        return "Linia 3: " + words + " (" + why + ") — sterownik nie wykona tego wiersza.";
    };
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"G1 X10 X20", refusal("X10, X20", "ta sama litera dwa razy")},
        {"G1 X10 Y5 F100 F200", refusal("F100, F200", "ta sama litera dwa razy")},
        {"G0 G1 X10", refusal("G0, G1", "dwa słowa z jednej grupy")},
        {"G1 G1 X10", refusal("G1, G1", "dwa słowa z jednej grupy")},
        {"G20 G21 G1 X10", refusal("G20, G21", "dwa słowa z jednej grupy")},
        {"G1 X10 M3 M5", refusal("M3, M5", "dwa słowa z jednej grupy")},
        {"G2 X10 Y0 R1", refusal("R1", "promień za mały, by dojść do punktu końcowego")},
        {"G2 X10.01 Y0 R5", refusal("R5", "promień za mały, by dojść do punktu końcowego")},
        {"G2 X0 Y0 R5", refusal("G2", "koniec łuku R w jego początku")},
        {"G2 X10.03 Y0 I5 J0", refusal("G2", "koniec łuku poza jego okręgiem")},
        {"G3 X10 Y0 I0 J0", refusal("G3", "łuk o promieniu 0")},
        {"G2 X10 Y0", refusal("G2", "łuk bez R, I, J i K")},
        {"G2 X10 Y0 R5 I5", refusal("G2", "R razem z I, J lub K")},
        {"G2 X10 Y0 I5 K1", refusal("K1", "słowo spoza płaszczyzny łuku")},
        {"G1 X10 I3", refusal("I3", "słowo bez polecenia, które go używa")},
        {"G80 X10", refusal("X10", "słowo bez polecenia, które go używa")},
        {"G1 X10 P5", refusal("P5", "słowo bez polecenia, które go używa")},
        {"G1 X10 Q5", refusal("Q5", "słowo bez polecenia, które go używa")},
        {"G1 X10 F0", refusal("G1", "ruch bez posuwu F")},
        {"G1 X10 N5", refusal("N5", "numer wiersza nie na początku")},
        {"N5 N6 G1 X10", refusal("N6", "numer wiersza nie na początku")},
        {"G93 G1 X10", refusal("G1", "ruch bez posuwu F")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::thrownMessage([&] { RoundTrip::parseNC(start + c.line + "\n"); }), c.message) << c.line;
    // A cut needs a feed: given before it or on its line; in inverse time (G93) on its own line.
    EXPECT_EQ(test::thrownMessage([] { RoundTrip::parseNC("G0 X0 Y0 Z1\nG2 X10 Y0 I5 J0\n"); }),
              "Linia 2: G2 (ruch bez posuwu F) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 Z1\nG1 Z-1 F100\nG93 G1 X10 F2\nG94 G1 Y10 F100\nG1 X0\n").lines, 4);
    // A feed mode word clears the feed; a feed per revolution needs a spindle speed.
    EXPECT_EQ(test::thrownMessage([] { RoundTrip::parseNC("G0 X0 Y0 Z1\nG1 Z-1 F100\nG94\nG1 X10\n"); }),
              "Linia 4: G1 (ruch bez posuwu F) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(test::thrownMessage([] { RoundTrip::parseNC("G0 X0 Y0 Z1\nG95 G1 Z-1 F0.1\n"); }),
              "Linia 2: G1 (posuw na obrót bez obrotów S) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 Z1\nM3 S1000\nG95 G1 Z-1 F0.1\n").lines, 1);
    // Coordinates before any motion word.
    EXPECT_EQ(test::thrownMessage([] { RoundTrip::parseNC("F100\nX10\n"); }),
              "Linia 2: X10 (słowo bez polecenia, które go używa) — sterownik nie wykona tego wiersza.");
    // Arcs a controller runs: within its tolerance of the circle, and a whole circle without a position.
    EXPECT_EQ(RoundTrip::parseNC(start + "G2 X10.005 Y0 I5 J0\n").arcs, 1);
    EXPECT_EQ(RoundTrip::parseNC(start + "G2 X10.0004 Y0 R5\n").arcs, 1);
    const RoundTrip::NCPath circle = RoundTrip::parseNC(start + "G2 I5\nI5\n");
    EXPECT_EQ(circle.arcs, 2);
    double far = 0;
    for (const V& p : circle.cut) far = std::max(far, p.x);
    EXPECT_NEAR(far, 10, 1e-3);
}

// The comparison window shows a refusal in the interface's language, what the word does too.
TEST(CompareNC, RefusalsReadInTheInterfaceLanguage) {
    const test::LanguageScope english("en");
    const std::string square = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\n";
    EXPECT_EQ(Loc::t(test::thrownMessage([&] { RoundTrip::compareNC(square, square + "G81 X20 Y20 Z-8 R2\n"); })),
              "Line 4: G81 (drilling cycle) — the comparison does not support this word.");
    EXPECT_EQ(Loc::t(test::thrownMessage([&] { RoundTrip::parseNC(square + "G2 X10 Y0 R1\n"); })),
              "Line 4: R1 (radius too small to reach the end point) — a controller will not run this line.");
    EXPECT_EQ(Loc::t(test::thrownMessage([&] { RoundTrip::parseNC(square + "G1 X5\fY1\n"); })),
              "Line 4: character “U+000C” — the comparison does not support this character.");
}

// Two programs that do not cut have nothing to compare; one that cuts against one that does not differs.
TEST(CompareNC, NothingToCompareWithoutCuts) {
    for (const char* a : {"", "G0 X5 Y5\nG0 Z-3\n"})
        for (const char* b : {"", "(komentarz)\nG0 X5\nM30\n"})
            EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNC(a, b); }),
                      "Żaden z programów nie ma ruchów skrawania — nie ma czego porównać.");
}

TEST(CompareNC, ReportBands) {
    const std::string a = "G0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X20\nG1 Y10\n";
    const RoundTripReport same = RoundTrip::compareNC(a, a);
    EXPECT_EQ(same.text(),
              "        Quorvane: 3 G1, 0 łuków · CamBam: 3 G1, 0 łuków\nOK      Najniższe Z: -2 mm\n"
              "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)");
    const RoundTripReport near = RoundTrip::compareNC(a, "G0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X20.1\nG1 Y10\n");
    EXPECT_TRUE(contains(near.text(), "UWAGA   Ścieżki na dnie różnią się o 0,1 mm (np. inne wejścia, mostki lub dogbone)"))
        << near.text();
    const RoundTripReport far = RoundTrip::compareNC(a, "G0 X0 Y0 Z1\nG1 Z-2.5 F100\nG1 X23\nG1 Y10\n");
    EXPECT_EQ(far.problems, 2);
    EXPECT_TRUE(contains(far.text(), "UWAGA   Najniższe Z różne: -2 / -2,5 mm"));
    EXPECT_TRUE(contains(far.text(), "mm — sprawdź średnicę narzędzia, stronę profilu i naddatki"));
    const RoundTripReport rapids = RoundTrip::compareNC(a, "G0 X5 Y5\nG0 Z-3\n");
    EXPECT_EQ(rapids.text(), "UWAGA   Brak ruchów skrawania w jednym z plików");
    EXPECT_EQ(rapids.problems, 1);
}

TEST(RoundTripKit, RerunKeepsBackupsAndTheInstructions) {
    const test::TempFolder folder;
    const std::filesystem::path kit = folder / "a" / "b";
    const std::vector<std::string> names = RoundTrip::buildKit(kit, sampleTools());
    EXPECT_EQ(names, (std::vector<std::string>{"01-szkic.cb", "02-obrobka.cb", "02-op1-Quorvane.nc", "02-op2-Quorvane.nc",
                                               "02-op3-Quorvane.nc", "02-op4-Quorvane.nc", "02-op5-Quorvane.nc",
                                               "03-vorel.cb", "INSTRUKCJA-CamBam-Windows.txt"}));
    // The instructions' sample project is the keyboard plate the program ships.
    EXPECT_EQ(test::readAll(kit / "03-vorel.cb"), test::readAll(RoundTrip::sampleProject()));
    EXPECT_FALSE(std::filesystem::exists(kit / "01-szkic.cb.bak"));
    RoundTrip::buildKit(kit, sampleTools());
    EXPECT_TRUE(std::filesystem::exists(kit / "01-szkic.cb.bak"));
    EXPECT_TRUE(std::filesystem::exists(kit / "02-obrobka.cb.bak"));

    const std::string text = test::readAll(kit / "INSTRUKCJA-CamBam-Windows.txt");
    EXPECT_EQ(text, RoundTrip::instructions);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_FALSE(contains(text, "Quorvane.app"));
    EXPECT_TRUE(contains(text, "\n    quorvane --compare 02-obrobka.cb 02-obrobka-z-CamBam.cb\n"));

    if (std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MISSING ORACLE: xmllint (libxml2-utils) is missing: the kit's .cb files were NOT checked";
    for (const char* name : {"01-szkic.cb", "02-obrobka.cb"})
        EXPECT_EQ(std::system(("xmllint --noout '" + (kit / name).string() + "'").c_str()), 0) << name;
}

TEST(RoundTripKit, SampleProjectCopyReplacesAFileButNeverAFolder) {
    const test::TempFolder folder;
    Project sample = Project::blank();
    sample.addCircle(V(1, 2), 3);
    sample.save(folder / "sample.cb");
    const std::filesystem::path kit = folder / "kit";
    std::filesystem::create_directories(kit);
    test::writeAll(kit / "03-vorel.cb", "old copy");
    const std::vector<std::string> names = RoundTrip::buildKit(kit, sampleTools(), folder / "sample.cb");
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[7], "03-vorel.cb");
    EXPECT_EQ(test::readAll(kit / "03-vorel.cb"), test::readAll(folder / "sample.cb"));

    // A folder of that name, with a file in it, is not deleted: the copy fails and the folder stays.
    const std::filesystem::path other = folder / "other";
    std::filesystem::create_directories(other / "03-vorel.cb");
    test::writeAll(other / "03-vorel.cb" / "keep.txt", "keep");
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::buildKit(other, sampleTools(), folder / "sample.cb"); }),
              "Nie można zapisać pliku: " + (other / "03-vorel.cb").string() + "\nPod tą nazwą jest folder.");
    EXPECT_EQ(test::readAll(other / "03-vorel.cb" / "keep.txt"), "keep");
    // Nothing else of the kit was written, and no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other), std::filesystem::directory_iterator()), 1);
}

// The kit is written whole or not at all; folders that cannot be made are named in Polish, with the reason.
TEST(RoundTripKit, AllFilesOrNoneAndFolderErrorsInPolish) {
    const test::TempFolder folder;
    test::writeAll(folder / "plik", "x");
    const std::vector<std::pair<std::filesystem::path, std::string>> refused = {
        {folder / "plik", "Pod tą nazwą jest już plik."},
        {folder / "plik" / "kit", "Część ścieżki nie jest folderem."},
    };
    for (const auto& [dir, reason] : refused) {
        EXPECT_EQ(test::thrownMessage([&, &dir = dir] { RoundTrip::buildKit(dir, sampleTools()); }),
                  "Nie można utworzyć folderu: " + dir.string() + "\n" + reason);
    }
    EXPECT_EQ(test::readAll(folder / "plik"), "x");
    // A place where no folder may be made (as root too): the reason is given, nothing is written.
    if (std::filesystem::is_directory("/sys/kernel")) {
        const std::string message = test::thrownMessage([&] { RoundTrip::buildKit("/sys/kernel/kit", sampleTools()); });
        EXPECT_TRUE(message == "Nie można utworzyć folderu: /sys/kernel/kit\nBrak uprawnień do zapisu w tym miejscu." ||
                    message == "Nie można utworzyć folderu: /sys/kernel/kit\nDysk lub folder jest tylko do odczytu.")
            << message;
        EXPECT_FALSE(std::filesystem::exists("/sys/kernel/kit"));
    }
    // A name written with a closing slash is the folder itself.
    EXPECT_EQ(RoundTrip::buildKit((folder / "ukośnik").string() + "/", sampleTools()).size(), 9u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "ukośnik" / "01-szkic.cb"));
    std::filesystem::remove_all(folder / "ukośnik");

    // A new folder appears with every file at once; nothing else is left beside it.
    const std::vector<std::string> names = RoundTrip::buildKit(folder / "nowy", sampleTools());
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "nowy"), std::filesystem::directory_iterator()), 9);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
}  // namespace qv
