// The G-code comparison: programs read as LinuxCNC's interpreter runs them (what it refuses refused by
// line, what the comparison does not follow refused by word), kept at their lowest level and compared
// there exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/NumberText.h"
#include "interchange/RoundTrip.h"
#include "platform/LanguageScope.h"
#include "platform/Loc.h"

namespace qv {
namespace {

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

std::vector<RoundTrip::LevelPiece> lowestLevel(const RoundTrip::NCPath& path) {
    return RoundTrip::levelPieces(path, path.minZ + RoundTrip::ncZTolerance);
}

// The message parseNC refuses a program with; "" when it reads the program.
std::string refusalOf(std::string_view program, const RoundTrip::NCReadOptions& options = {}) {
    return test::thrownMessage([&] { RoundTrip::parseNC(program, options); });
}

TEST(ParseNC, MovesAndWords) {
    // G01 reads as G1; lower case reads like upper case; words in comments do not move the tool; the
    // plunge is a point of the lowest level.
    const RoundTrip::NCPath plunge = RoundTrip::parseNC("g0 x1 y2 z5\nG01 Z-1 F100 (X50 Y50)\n; X9\nG1 X1.04 ;Y4\nM2\n");
    EXPECT_EQ(plunge.lines, 2);
    EXPECT_EQ(plunge.minZ, -1);
    const std::vector<RoundTrip::LevelPiece> level = lowestLevel(plunge);
    ASSERT_EQ(level.size(), 2u);
    EXPECT_EQ(level[0].x0, 1);
    EXPECT_EQ(level[0].x1, 1);
    EXPECT_EQ(level[0].y1, 2);
    EXPECT_EQ(level[1].x1, 1.04);
    EXPECT_EQ(level[1].y1, 2);

    // An arc back to its start is a whole circle.
    const RoundTrip::NCPath circle = RoundTrip::parseNC("G0 X10 Y0 F100\nG2 X10 Y0 I-10 J0\nM2\n");
    EXPECT_EQ(circle.arcs, 1);
    ASSERT_EQ(circle.deepest.size(), 1u);
    EXPECT_EQ(circle.deepest[0].r, 10);
    EXPECT_NEAR(circle.deepest[0].sweep, -2 * M_PI, 1e-12);

    // R arcs: a half circle has its centre on the chord; counter-clockwise from (0, 0) round (5, 0) it
    // passes below.
    const RoundTrip::NCPath radius = RoundTrip::parseNC("G0 X0 Y0 F100\nG3 X10 Y0 R5\nM2\n");
    ASSERT_EQ(radius.deepest.size(), 1u);
    const RoundTrip::NCMove& half = radius.deepest[0];
    EXPECT_NEAR(half.cu, 5, 1e-12);
    EXPECT_NEAR(half.cv, 0, 1e-12);
    EXPECT_NEAR(half.r, 5, 1e-12);
    EXPECT_LT(half.cv + half.r * std::sin(half.a0 + half.sweep / 2), -4.99);
}

// Only the cuts near the lowest point are kept, however long the program; a lowest level of more moves than
// the cap is refused, naming the cap.
TEST(ParseNC, KeepsTheLowestLevelOnlyAndCapsIt) {
    std::string deep = "G0 X0 Y0 Z1\nG1 Z-1 F100\n";
    for (int i = 0; i < 100; ++i) deep += "G1 X" + std::to_string(i % 2 ? 0 : 10) + "\n";
    deep += "G1 Z-2\n";
    for (int i = 0; i < 5; ++i) deep += "G1 Y" + std::to_string(i) + "\n";
    const RoundTrip::NCPath path = RoundTrip::parseNC(deep + "M2\n", {.maxLevelPieces = 10});
    EXPECT_EQ(path.deepest.size(), 6u);
    EXPECT_EQ(path.lines, 107);
    EXPECT_EQ(refusalOf(deep + "G1 X1\nG1 X2\nG1 X3\nG1 X4\nG1 X5\nM2\n", {.maxLevelPieces = 10}),
              "Program G-code jest za długi do porównania (limit ruchów na najniższym poziomie: 10).");
    EXPECT_EQ(RoundTrip::tooLongNCMessage(), "Program G-code jest za długi do porównania (limit ruchów na najniższym poziomie: 2 000 000).");
    // A cut as long as any machine is read whole.
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 Z0 F100\nG1 X10000000 Z-1\nG1 X-10000000\nM2\n").deepest.size(), 2u);
}

// Only a line feed ends a line: a carriage return, form feed, U+0085 or U+2028 in a comment is part of the
// comment, and outside one a character the controller does not read (a carriage return aside: it passes over
// it as over a blank).
TEST(ParseNC, LinesEndOnlyAtLineFeed) {
    const std::string start = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10\n";
    for (const char* separator : {"\f", "\v", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        SCOPED_TRACE(testing::PrintToString(separator));
        const RoundTrip::NCPath cut = RoundTrip::parseNC(start + "(note" + separator + "G1 Z-5 X40 Y40)\nG1 Y10\nM2\n");
        EXPECT_EQ(cut.minZ, -1);
        EXPECT_EQ(cut.lines, 3);
        const RoundTrip::NCPath ended = RoundTrip::parseNC(start + "(end" + separator + "M2)\nG1 Y10\nM2\n");
        EXPECT_EQ(ended.lines, 3);
        EXPECT_NE(refusalOf(start + "G1 Y5" + separator + "Y10\nM2\n"), "");
    }
    EXPECT_EQ(refusalOf(start + "G1 X5\fY10\n"),
              "Linia 4: znak „U+000C” — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(refusalOf(start + "G1 X5 \xE2\x80\xA8 Y10\n"),
              "Linia 4: znak „U+2028” — sterownik nie wykona tego wiersza.");
    // LF and CR LF each end one line; a CR alone does not.
    EXPECT_EQ(refusalOf("G0 X0\rY0\r\nG0 Z0\nG0 X1 X2\n"),
              "Linia 3: X1, X2 (ta sama litera dwa razy) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(refusalOf("G0 X0\rG0 Y0\nM2\n"),
              "Linia 1: G0, G0 (dwa słowa z jednej grupy) — sterownik nie wykona tego wiersza.");
}

// A line is read as the controller reads it: the blanks and carriage returns outside its comments left out
// (so that they may stand inside a number), white space at its end dropped (a form feed or vertical tab
// too), and only up to a NUL byte. A refusal quotes the words as the line holds them.
TEST(ParseNC, ReadsALineAsTheControllerDoes) {
    const std::string start = "G0 X0 Y0 Z1\nG1 Z-1 F100\n";
    const std::string nul(1, '\0');
    struct Case {
        std::string line;
        int lines;     // G1 moves of the program
        double x, y;   // where the last one ends
    };
    const std::vector<Case> cases = {
        {"G1 X1 0", 2, 10, 0},
        {"G1 X- 5", 2, -5, 0},
        {"G 1 X 1 . 5 Y\t2", 2, 1.5, 2},
        {"G1 X5\f", 2, 5, 0},
        {"G1 X5 \v\t\f", 2, 5, 0},
        {"\f", 1, 0, 0},
        {"G1 X5\rY3", 2, 5, 3},
        {"G1 X5 (a\fb\rc) Y3", 2, 5, 3},
        {"G1 X5" + nul + " Y7", 2, 5, 0},
        {nul + "G1 X5", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        RoundTrip::NCPath path;
        ASSERT_EQ(test::thrownMessage([&] { path = RoundTrip::parseNC(start + c.line + "\nM2\n"); }), "");
        EXPECT_EQ(path.lines, c.lines);
        ASSERT_FALSE(path.deepest.empty());
        EXPECT_EQ(path.deepest.back().to[0], c.x);
        EXPECT_EQ(path.deepest.back().to[1], c.y);
    }
    // The rest of a line longer than the controller reads at once is read as the next line after a NUL.
    EXPECT_EQ(refusalOf(start + "G1 X5" + nul + std::string(300, 'a') + "\nM2\n"),
              "Nieprawidłowa liczba w wierszu 3.");
    EXPECT_EQ(refusalOf(start + "G1 X5" + nul + std::string(240, 'a') + "\nM2\n"), "");
    EXPECT_EQ(refusalOf(start + "G1 X5" + std::string(248, ' ') + "\nM2\n"),
              "Linia 3: wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza.");
    // Words are named as written.
    EXPECT_EQ(refusalOf(start + "G1 X1 0 Y2 X 3\n"),
              "Linia 3: X1 0, X 3 (ta sama litera dwa razy) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(refusalOf(start + "G1 X10 (c) 5\n"),
              "Linia 3: znak „5” — sterownik nie wykona tego wiersza.");
}

// A number beyond any machine (10,000,000 mm) is refused as such, naming its word and line (CR LF one line
// end); a word whose number does not read is refused as an invalid number.
TEST(ParseNC, RefusesNumbersBeyondAnyMachineAndNumbersThatDoNotRead) {
    const std::string huge(240, '9');
    auto beyond = [](int line, const std::string& word) {
        return "Linia " + std::to_string(line) + ": " + word + " (ponad 10 000 000 mm) — porównanie nie obsługuje tego słowa.";
    };
    struct Case {
        std::string program;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"G0 X0 Y0 F100\nG1 X" + huge + "\n", beyond(2, "X" + huge.substr(0, 39) + "…")},
        {"G0 X0 Y0 F100\r\n\r\nG1 Y-9" + huge.substr(0, 20) + "\r\n", beyond(3, "Y-9" + huge.substr(0, 20))},
        {"G0 X0 Y0 F100\nG1 Z-1\nG1 X10000000.001\n", beyond(3, "X10000000.001")},
        {"G0 X0 Y0 F100\nG1 X99999999\n", beyond(2, "X99999999")},
        {"G0 X0 Y0 F100\nG2 X1 Y0 R-10000001\n", beyond(2, "R-10000001")},
        {"G91\nG1 Z-9000000 F100\nG1 Z-9000000\n", beyond(3, "Z-9000000")},
        {"G0 X0 Y0 (X" + huge + ")\nG0 X-10000000 Y10000000 F" + huge.substr(0, 200) + "\nM2\n", ""},
        // Words that do not read as a plain number are refused, not skipped.
        {"G0 X0 Y0 F100\nG1 Xnan Y1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 Y1 Xinf\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X1e308\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X1E-3\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 X- Y1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG2 X1 Y0 I J0\n", "Nieprawidłowa liczba w wierszu 2."},
        {"G0 X0 Y0 F100\nG1 Z-1\nG1 X .5 Y1.\nM2\n", ""},
        // An expression or a parameter in place of a number is not followed.
        {"G0 X0 Y0 F100\nG1 X[5+5]\n", "Linia 2: X[5+5] (wyrażenie) — porównanie nie obsługuje tego słowa."},
        {"G0 X0 Y0 F100\nG1 X [1 + [2]] Y1\n", "Linia 2: X[1 + [2]] (wyrażenie) — porównanie nie obsługuje tego słowa."},
        {"G0 X0 Y0 F100\nG1 X#1\n", "Linia 2: #1 (parametr numerowany) — porównanie nie obsługuje tego słowa."},
        {"G0 X0 Y0 F100\nG1 X#<d>\n", "Linia 2: #<d> (parametr nazwany) — porównanie nie obsługuje tego słowa."},
        {"G0 X0 Y0 F100\nG1 X[COS[0]*#<d>]\n", "Linia 2: X[COS[0]*#<d>] (wyrażenie) — porównanie nie obsługuje tego słowa."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.program), c.message) << c.program;
}


// One path in millimetres, absolute: a plunge, a line, a quarter arc and a line.
const std::string referenceProgram =
    "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nG0 Z5\nM30\n";

// The same path in inches, with every number written to 15 significant digits.
std::string inInches(const std::string& distanceMode, const std::vector<std::string>& lines) {
    std::string out = "G20 " + distanceMode + "\n";
    for (const std::string& line : lines) out += line + "\n";
    return out + "M2\n";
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
         "G0 X0 Y0 Z" + inch(1) + " G20\nG1 F4 Z" + inch(-1) + "\nG21\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nM2\n", ""},
        {"incremental positions (G91)", "G0 X0 Y0 Z1\nG91\nG1 Z-2 F100\nG1 X20\nG3 X10 Y10 I0 J10\nG1 Y10\nG90\nG0 Z5\nM2\n", ""},
        {"incremental positions in inches",
         inInches("G91", {"G0 Z" + inch(1), "G1 F4 Z" + inch(-2), "G1 X" + inch(20), "G3 X" + inch(10) + " Y" + inch(10) +
                                                                                     " I0 J" + inch(10),
                          "G1 Y" + inch(10)}),
         ""},
        {"absolute arc centres (G90.1)", "G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I20 J10\nG1 X30 Y20\nM2\n", ""},
        {"arc centres relative again (G91.1)",
         "G90.1\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG91.1 G1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nM2\n", ""},
        {"G90.1 inside a comment changes nothing",
         "G0 X0 Y0 Z1 (G90.1)\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nM2\n", ""},
        {"words after an inline comment",
         "G0 X0 (start) Y0 Z1\nG1 (down) Z-1 F100\nG1 X20 (c) Y0\nG3 X30 (arc) Y10 I0 (centre) J10\nG1 X30 (c) Y20\nM2\n", ""},
        {"semicolon comments", "G0 X0 Y0 Z1 ; X50\nG1 Z-1 F100;Z-9\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20 ; (Y99\nM2\n", ""},
        {"a decimal comma", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30,5 Y20\n",
         "Nieprawidłowa liczba w wierszu 5."},
        {"two decimal points", "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X20.0.7 Y0\n", "Nieprawidłowa liczba w wierszu 3."},
        {"a G word that does not read", "G0 X0 Y0 Z1\nG1.0.1 Z-1\n", "Nieprawidłowa liczba w wierszu 2."},
        {"a comma in a comment", "G0 X0 Y0 Z1 (X10,5)\nG1 Z-1 F100\nG1 X20 Y0\nG3 X30 Y10 I0 J10\nG1 X30 Y20\nM2\n", ""},
        // The program ends after the line of M2 or M30, or at a closing percent sign when a percent sign
        // opened it.
        {"moves after M30", referenceProgram + away, ""},
        {"moves after M2", body + "M2\n" + away, ""},
        {"moves after M02 on the line of the last move", body + "M02 G0 Z6\n" + away, ""},
        {"moves after a closing percent sign", "%\n" + body + "%\n" + away, ""},
        {"a closing percent sign among blanks", "%\n" + body + " %\t\n" + away, ""},
        {"an opening percent sign after blank lines", "\n  \n%\n" + body + "%\n" + away, ""},
        {"a pause goes on", "%\n" + before(body, last, "M0\nM1\n") + "%\n", ""},
        {"the moves after a pause count", body + "M0\n" + away + "M2\n", differs},
        {"a percent sign with a word is no end", body + "% G1 X0 Y0 Z-3\n",
         "Linia 8: znak „%” — sterownik nie wykona tego wiersza."},
        {"a percent sign with a comment is no end", "%\n" + body + "% (koniec)\n" + away + "%\n",
         "Linia 9: znak „%” — sterownik nie wykona tego wiersza."},
        {"a percent sign that does not open the program", "(Quorvane)\n%\n" + body + "%\n",
         "Linia 2: % (znak procentu, który nie otwiera ani nie zamyka programu) — sterownik nie wykona tego wiersza."},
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
            EXPECT_TRUE(contains(report.text(), "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)")) << report.text();
        }
    }
}

// The point of a kept arc at a fraction of its sweep, in X, Y, Z.
V arcPoint(const RoundTrip::NCMove& m, double t) {
    const int u = m.plane == 17 ? 0 : m.plane == 18 ? 2 : 1, v = m.plane == 17 ? 1 : m.plane == 18 ? 0 : 2, w = 3 - u - v;
    double p[3];
    p[u] = m.cu + m.r * std::cos(m.a0 + m.sweep * t);
    p[v] = m.cv + m.r * std::sin(m.a0 + m.sweep * t);
    p[w] = m.from[w] + (m.to[w] - m.from[w]) * t;
    return V(p[0], p[1], p[2]);
}

// An arc turns in the plane its program selected, counter-clockwise (G3) as the plane's normal sees it:
// G17 XY seen from +Z, G18 ZX from +Y, G19 YZ from +X (LinuxCNC's interpreter reads G18 G2 X10 Z-1 I5 K0
// from X0 Z-1 as clockwise from Z towards X). Across the XY plane its lowest point may lie inside it.
TEST(CompareNC, ArcsTurnInTheirPlane) {
    struct Case {
        std::string arc;  // from X0 Y0 Z-1
        V centre;         // on the arc's start plane
        V through;        // the point halfway along the arc
        double minZ;
    };
    const std::vector<Case> cases = {
        {"G18 G2 X10 Z-1 I5 K0", V(5, 0, -1), V(5, 0, -6), -6},
        {"G18 G2 X10 Z-1 R5", V(5, 0, -1), V(5, 0, -6), -6},
        {"G90.1 G18 G2 X10 Z-1 I5 K-1", V(5, 0, -1), V(5, 0, -6), -6},
        {"G18 G3 X10 Z-1 I5 K0", V(5, 0, -1), V(5, 0, 4), -1},
        {"G18 G2 X10 Y7 Z-1 I5 K0", V(5, 0, -1), V(5, 3.5, -6), -6},
        {"G19 G3 Y10 Z-1 J5 K0", V(0, 5, -1), V(0, 5, -6), -6},
        {"G19 G2 Y10 Z-1 J5 K0", V(0, 5, -1), V(0, 5, 4), -1},
        {"G17 G2 X10 Y0 I5 J0", V(5, 0, -1), V(5, 5, -1), -1},
        {"G17 G3 X10 Y0 Z-2 I5 J0", V(5, 0, -1), V(5, -5, -1.5), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arc);
        const RoundTrip::NCPath path = RoundTrip::parseNC("G0 X0 Y0 Z-1 F100\n" + c.arc + "\nM2\n");
        ASSERT_EQ(path.arcs, 1);
        EXPECT_NEAR(path.minZ, c.minZ, 1e-12);
        ASSERT_EQ(path.deepest.size(), 1u);
        const RoundTrip::NCMove& kept = path.deepest[0];
        EXPECT_NEAR(kept.r, 5, 1e-12);
        RoundTrip::NCMove hub = kept;
        hub.r = 0;
        EXPECT_EQ(arcPoint(hub, 0), c.centre);
        const V middle = arcPoint(kept, 0.5);
        EXPECT_NEAR(middle.x, c.through.x, 1e-9);
        EXPECT_NEAR(middle.y, c.through.y, 1e-9);
        EXPECT_NEAR(middle.z, c.through.z, 1e-9);
    }
}

// An arc's P turns it as many times: whole turns from its start, then the rest; the axis across its plane
// moves evenly with the angle turned, and whole turns that retrace one circle are kept once.
TEST(CompareNC, AnArcTurnsAsManyTimesAsItsP) {
    const RoundTrip::NCPath flat = RoundTrip::parseNC("G0 X0 Y0 Z-1 F100\nG2 X0 Y0 I5 J0 P1000000\nM2\n");
    EXPECT_EQ(flat.arcs, 1);
    ASSERT_EQ(flat.deepest.size(), 2u);
    for (const RoundTrip::NCMove& turn : flat.deepest) EXPECT_NEAR(turn.sweep, -2 * M_PI, 1e-12);

    const RoundTrip::NCPath helix = RoundTrip::parseNC("G0 X0 Y0 Z0 F100\nG3 X10 Y0 Z-5 I5 J0 P3\nM2\n");
    EXPECT_EQ(helix.arcs, 1);
    EXPECT_EQ(helix.minZ, -5);
    // 2.5 turns down 5 mm: the last half turn runs from Z -4 to -5, the only piece within the level.
    ASSERT_EQ(helix.deepest.size(), 1u);
    EXPECT_NEAR(helix.deepest[0].from[2], -4, 1e-12);
    EXPECT_NEAR(helix.deepest[0].sweep, M_PI, 1e-12);

    // A spiral of two turns narrows evenly over both (from a radius of 5 to 4.98).
    const RoundTrip::NCPath spiral = RoundTrip::parseNC("G0 X0 Y0 Z-1 F100\nG2 X0.02 Y0 I5 J0 P2\nM2\n");
    ASSERT_FALSE(spiral.deepest.empty());
    EXPECT_NEAR(spiral.deepest.back().to[0], 0.02, 1e-9);
    const RoundTrip::NCMove middle = spiral.deepest[spiral.deepest.size() / 2];
    EXPECT_NEAR(middle.r, 4.99, 0.001);
}

// Words the comparison does not follow are refused by name, never passed over: cycles, offsets, a second
// coordinate system, compensation, subroutines and control flow, parameters, block delete, other axes.
TEST(CompareNC, RefusesWordsItDoesNotFollow) {
    const std::string square = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\n";
    const std::string ended = square + "M2\n";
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
        {"#1 = 30\n" + square, refusal(1, "#1", "parametr numerowany")},
        {"#5220=1\n" + square, refusal(1, "#5220", "parametr numerowany")},
        {"#[1+2] = 30\n" + square, refusal(1, "#[1+2]", "parametr numerowany")},
        {"#<xscale> = 1.0\n" + square, refusal(1, "#<xscale>", "parametr nazwany")},
        {"#<_global> = [1 + #<xscale>] (#2)\n" + square, refusal(1, "#<_global>", "parametr nazwany")},
        {"G1 @5 ^30\n" + square, refusal(1, "@5", "współrzędne biegunowe")},
        {"G1 ^ -30 @5\n" + square, refusal(1, "^ -30", "współrzędne biegunowe")},
        {"G1 @[2*5] ^30\n" + square, refusal(1, "@[2*5]", "wyrażenie")},
        {"M3 S1000 $0\n" + square, refusal(1, "$0", "wybór wrzeciona")},
        {"G7\n" + square, refusal(1, "G7", "tryb średnicy tokarki")},
        {"G18 G8\n" + square, refusal(1, "G8", "tryb promienia tokarki")},
        {"M70\n" + square, refusal(1, "M70", "zapis stanu modalnego")},
        {square + "M71\n", refusal(8, "M71", "unieważnienie zapisanego stanu modalnego")},
        {"M73\n" + square, refusal(1, "M73", "zapis stanu modalnego do końca podprogramu")},
        {"G70 Q1\n" + square, refusal(1, "G70", "cykl toczenia")},
        {"G71.2 Q1\n" + square, refusal(1, "G71.2", "cykl toczenia")},
        {"G74 X20 Y20 Z-8 R2 F100\n", refusal(1, "G74", "cykl gwintowania")},
        {"M19 R90 Q1\n" + square, refusal(1, "M19", "orientacja wrzeciona")},
        {"M50 P0\n" + square, refusal(1, "M50", "sterowanie korektami posuwu i obrotów")},
        {square + "M60\n", refusal(8, "M60", "zmiana palety")},
        {"M61 Q2\n" + square, refusal(1, "M61", "ustawienie numeru narzędzia")},
        {square + "M64 P0\n", refusal(8, "M64", "wejście lub wyjście sterownika")},
        {"M100 P1 Q2\n" + square, refusal(1, "M100", "polecenie użytkownika")},
        {"/G1 X50 Y50 Z-5 F100\n" + square, refusal(1, "/", "pomijanie bloku")},
        {square + "G1 A90\n", refusal(8, "A90", "oś dodatkowa")},
        {square + "G5.2 X1 Y1 P1 L3\n", refusal(8, "G5.2", "ruch po krzywej")},
        {square + "G12 I5\n", refusal(8, "G12", "nieznane słowo")},
        {square + "M66 P0\n", refusal(8, "M66", "wejście lub wyjście sterownika")},
        {square + "G2 X0 Y0 I5 P1000001\n", refusal(8, "P1000001", "ponad 1 000 000 obrotów łuku")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNC(ended, c.program); }), c.message) << c.program;

    // What this program's writers put around the moves leaves the path alone.
    const std::string framed = "%\n(Quorvane)\nN10 G21 G90 G17 G94 G40 G49 G80\nG91.1\nG54\nG64 P0.01\nG61\nT1 M6\n"
                               "M3 S12000\nG4 P2.5\nM8\n" + square + "M5 M9\nG0 X0 Y0\nM30\n%\n";
    const RoundTripReport report = RoundTrip::compareNC(ended, framed);
    EXPECT_EQ(report.problems, 0) << report.text();
    // A program in one coordinate system throughout is read in it.
    EXPECT_EQ(RoundTrip::compareNC(ended, "G55\n" + square + "G55\nM2\n").problems, 0);
}

// Of several constructs the comparison does not follow on one line, the refusal names the kind the user's
// guide lists first (canned cycles, offsets, subroutines, cutter compensation, parameters and expressions,
// polar coordinates, diameter mode, saved modal state; then the rest), of one kind the first in the line.
TEST(CompareNC, OfSeveralOnOneLineNamesTheKindListedFirst) {
    struct Construct {
        std::string text, word, what;
    };
    const std::vector<Construct> listed = {
        {"G81", "G81", "cykl wiercenia"},
        {"G92", "G92", "przesunięcie współrzędnych"},
        {"M98", "M98", "podprogram lub sterowanie przebiegiem"},
        {"G41", "G41", "kompensacja promienia narzędzia"},
        {"X#<d>", "#<d>", "parametr nazwany"},
        {"@5", "@5", "współrzędne biegunowe"},
        {"G7", "G7", "tryb średnicy tokarki"},
        {"M70", "M70", "zapis stanu modalnego"},
        {"A5", "A5", "oś dodatkowa"},
    };
    for (size_t first = 0; first < listed.size(); ++first)
        for (size_t later = first + 1; later < listed.size(); ++later) {
            const std::string line = listed[later].text + " " + listed[first].text;
            EXPECT_EQ(refusalOf("G0 X0 Y0 F100\n" + line + "\nM2\n"),
                      "Linia 2: " + listed[first].word + " (" + listed[first].what + ") — porównanie nie obsługuje tego słowa.")
                << line;
        }
    // A bolt circle drilled by a cycle stepping round in polar coordinates names the cycle.
    EXPECT_EQ(refusalOf("G20 G17 G90\nG0 X1.5 Y0 Z0\nG91 G81 R.1 Z-.5 ^60 L6 F10\nM2\n"),
              "Linia 3: G81 (cykl wiercenia) — porównanie nie obsługuje tego słowa.");
    // Of one kind, the first in the line.
    EXPECT_EQ(refusalOf("G1 ^30 @5\nM2\n"),
              "Linia 1: ^30 (współrzędne biegunowe) — porównanie nie obsługuje tego słowa.");
    EXPECT_EQ(refusalOf("G1 X[1] #1=2\nM2\n"),
              "Linia 1: X[1] (wyrażenie) — porównanie nie obsługuje tego słowa.");
    // An O word that opens its line holds the rest of it: what follows is its own, no word of the line.
    EXPECT_EQ(refusalOf("o100 sub G81 X[1]\nM2\n"),
              "Linia 1: O100 sub (podprogram lub sterowanie przebiegiem) — porównanie nie obsługuje tego słowa.");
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
        {"G2 X10.0283 Y0 I5 J0", refusal("G2", "koniec łuku poza jego okręgiem")},
        {"G2 X100.0501 Y0 I50 J0", refusal("G2", "koniec łuku poza jego okręgiem")},
        {"G2 X9.9716 Y0 I5 J0", refusal("G2", "koniec łuku poza jego okręgiem")},
        {"G3 X10 Y0 I0 J0", refusal("G3", "łuk o promieniu 0")},
        {"G2 X0.0000002 Y0 I0.0000001 J0", refusal("G2", "łuk o promieniu 0")},
        {"G2 I0.0012", refusal("G2", "łuk o promieniu 0")},
        {"G2 X0.01 Y0 I0.001 J0", refusal("G2", "łuk o promieniu 0")},
        {"G2 X10 Y0 R4.9987", refusal("R4.9987", "promień za mały, by dojść do punktu końcowego")},
        {"G2 X10 Y0", refusal("G2", "łuk bez R, I, J i K")},
        {"G2 X10 Y0 R5 I5", refusal("G2", "R razem z I, J lub K")},
        {"G2 X10 Y0 I5 K1", refusal("K1", "słowo spoza płaszczyzny łuku")},
        {"G1 X10 I3", refusal("I3", "słowo bez polecenia, które go używa")},
        {"G80 X10", refusal("X10", "słowo bez polecenia, które go używa")},
        {"G1 X10 P5", refusal("P5", "słowo bez polecenia, które go używa")},
        {"G1 X10 Q5", refusal("Q5", "słowo bez polecenia, które go używa")},
        {"G1 X10 F0", refusal("G1", "ruch bez posuwu F")},
        {"G1 X10 F-0", refusal("G1", "ruch bez posuwu F")},
        {"G1 X10 N5", refusal("N5", "numer wiersza nie na początku")},
        {"N5 N6 G1 X10", refusal("N6", "numer wiersza nie na początku")},
        {"G93 G1 X10", refusal("G1", "ruch bez posuwu F")},
        // E and L serve only words the comparison does not follow; M72 restores a state that only M70 or M73,
        // also not followed, would have saved.
        {"E5", refusal("E5", "słowo bez polecenia, które go używa")},
        {"G1 X10 L2", refusal("L2", "słowo bez polecenia, które go używa")},
        {"M72", refusal("M72", "przywrócenie stanu modalnego, którego nie zapisano")},
        // Block delete only opens a line; an O word likewise.
        {"G1 X10 / Y5", "Linia 3: znak „/” — sterownik nie wykona tego wiersza."},
        {"G1 X10 o100", refusal("O100", "słowo O nie na początku wiersza")},
        {"G1 X10 O100 call", refusal("O100 call", "słowo O nie na początku wiersza")},
        // Codes no controller takes.
        {"M3.5", refusal("M3.5", "kod M nie jest liczbą całkowitą")},
        {"M-1", refusal("M-1", "ujemny kod M")},
        {"M200", refusal("M200", "kod M większy niż 199")},
        {"G1.23 X10", refusal("G1.23", "kod G spoza zakresu 0–99,9 w dziesiątych")},
        {"G100", refusal("G100", "kod G spoza zakresu 0–99,9 w dziesiątych")},
        {"G-1", refusal("G-1", "ujemny kod G")},
        // An arc's turn count P is a whole number of 1 or more, and G4 may not take P from it.
        {"G2 X10 Y0 I5 P1.5", refusal("P1.5", "liczba obrotów łuku nie jest liczbą całkowitą")},
        {"G2 X10 Y0 I5 P0", refusal("P0", "liczba obrotów łuku mniejsza niż 1")},
        {"G4 P1 G2 X10 Y0 I5", refusal("G4, G2", "postój i łuk w jednym wierszu: oba używają słowa P")},
        {"G1 X10 [1]", "Linia 3: znak „[” — sterownik nie wykona tego wiersza."},
        {"[COS[0]]", "Linia 3: znak „[” — sterownik nie wykona tego wiersza."},
        {"[[0'<M3 M72 M3", "Linia 3: znak „[” — sterownik nie wykona tego wiersza."},
        {"G1 X10 # (a)", "Linia 3: znak „#” — sterownik nie wykona tego wiersza."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(start + c.line + "\n"), c.message) << c.line;
    // A cut needs a feed: given before it or on its line; in inverse time (G93) on its own line.
    EXPECT_EQ(refusalOf("G0 X0 Y0 Z1\nG2 X10 Y0 I5 J0\n"),
              "Linia 2: G2 (ruch bez posuwu F) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 Z1\nG1 Z-1 F100\nG93 G1 X10 F2\nG94 G1 Y10 F100\nG1 X0\nM2\n").lines, 4);
    // A feed mode word clears the feed; a feed per revolution needs a spindle speed.
    EXPECT_EQ(refusalOf("G0 X0 Y0 Z1\nG1 Z-1 F100\nG94\nG1 X10\n"),
              "Linia 4: G1 (ruch bez posuwu F) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(refusalOf("G0 X0 Y0 Z1\nG95 G1 Z-1 F0.1\n"),
              "Linia 2: G1 (posuw na obrót bez obrotów S) — sterownik nie wykona tego wiersza.");
    EXPECT_EQ(RoundTrip::parseNC("G0 X0 Y0 Z1\nM3 S1000\nG95 G1 Z-1 F0.1\nM2\n").lines, 1);
    // Coordinates before any motion word.
    EXPECT_EQ(refusalOf("F100\nX10\n"),
              "Linia 2: X10 (słowo bez polecenia, które go używa) — sterownik nie wykona tego wiersza.");
    // Arcs a controller runs: within its tolerances of the circle (0.02·√2 mm, or 0.1 % of the radius; an
    // R 0.00127 mm short), of a radius of 0.00127 mm, and a whole circle without a position.
    for (const char* arc : {"G2 X10.005 Y0 I5 J0", "G2 X10.011 Y0 I5 J0", "G2 X10.02 Y0 I5 J0", "G2 X10.0282 Y0 I5 J0",
                            "G2 X9.9718 Y0 I5 J0", "G2 X100.05 Y0 I50 J0", "G2 X10.0004 Y0 R5", "G2 X10 Y0 R4.9988",
                            "G2 X0.0000002 Y0 R0.0000001", "G2 X0.00256 Y0 I0.00128 J0", "G20 G2 X0.2028 Y0 I0.1 J0",
                            "G20 G2 X1 Y0 R0.49995001"})
        EXPECT_EQ(refusalOf(start + arc + "\nM2\n"), "") << arc;
    const RoundTrip::NCPath circle = RoundTrip::parseNC(start + "G2 I5\nI5\nM2\n");
    EXPECT_EQ(circle.arcs, 2);
    ASSERT_EQ(circle.deepest.size(), 3u);
    EXPECT_EQ(circle.deepest[1].cu, 5);
    EXPECT_NEAR(std::fabs(circle.deepest[2].sweep), 2 * M_PI, 1e-12);
}

// The comparison window shows a refusal in the interface's language, what the word does too.
TEST(CompareNC, RefusalsReadInTheInterfaceLanguage) {
    const test::LanguageScope english("en");
    const std::string square = "G0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X30\n";
    EXPECT_EQ(Loc::t(test::thrownMessage([&] { RoundTrip::compareNC(square + "M2\n", square + "G81 X20 Y20 Z-8 R2\n"); })),
              "Line 4: G81 (drilling cycle) — the comparison does not support this word.");
    EXPECT_EQ(Loc::t(refusalOf("#<xscale> = 1.0\n" + square)),
              "Line 1: #<xscale> (named parameter) — the comparison does not support this word.");
    EXPECT_EQ(Loc::t(refusalOf(square + "G2 X10 Y0 R1\n")),
              "Line 4: R1 (radius too small to reach the end point) — the controller will not run this line.");
    EXPECT_EQ(Loc::t(refusalOf(square + "G1 X5\fY1\n")),
              "Line 4: character “U+000C” — the controller will not run this line.");
    EXPECT_EQ(Loc::t(refusalOf(square + "M3.5\n")),
              "Line 4: M3.5 (M code is not a whole number) — the controller will not run this line.");
    EXPECT_EQ(Loc::t(refusalOf(square + "G1 X5 !\n")),
              "Line 4: character “!” — the controller will not run this line.");
    EXPECT_EQ(Loc::t(refusalOf(square + "G1 Y30 (note\n")),
              "Line 4: (note (comment without a closing parenthesis) — the controller will not run this line.");
    EXPECT_EQ(Loc::t(refusalOf(square)),
              "The program has no end (M2, M30 or a closing “%”) — the controller will not run it.");
}

// Two programs that do not cut have nothing to compare; one that cuts against one that does not differs.
TEST(CompareNC, NothingToCompareWithoutCuts) {
    for (const char* a : {"M2\n", "G0 X5 Y5\nG0 Z-3\nM2\n"})
        for (const char* b : {"%\n%\n", "(komentarz)\nG0 X5\nM30\n"})
            EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNC(a, b); }),
                      "Żaden z programów nie ma ruchów skrawania — nie ma czego porównać.");
}

TEST(CompareNC, ReportBands) {
    const std::string a = "G0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X20\nG1 Y10\nM2\n";
    const RoundTripReport same = RoundTrip::compareNC(a, a);
    EXPECT_EQ(same.text(),
              "        Quorvane: 3 G1, 0 łuków · CamBam: 3 G1, 0 łuków\nOK      Najniższe Z: -2 mm\n"
              "OK      Ścieżki na dnie pokrywają się (odchyłka 0 mm)");
    const RoundTripReport near = RoundTrip::compareNC(a, "G0 X0 Y0 Z1\nG1 Z-2 F100\nG1 X20.1\nG1 Y10\nM2\n");
    EXPECT_TRUE(contains(near.text(), "UWAGA   Ścieżki na dnie różnią się o 0,1 mm (np. inne wejścia, mostki lub dogbone)"))
        << near.text();
    const RoundTripReport far = RoundTrip::compareNC(a, "G0 X0 Y0 Z1\nG1 Z-2.5 F100\nG1 X23\nG1 Y10\nM2\n");
    EXPECT_EQ(far.problems, 2);
    EXPECT_TRUE(contains(far.text(), "UWAGA   Najniższe Z różne: -2 / -2,5 mm"));
    EXPECT_TRUE(contains(far.text(), "mm — sprawdź średnicę narzędzia, stronę profilu i naddatki"));
    const RoundTripReport rapids = RoundTrip::compareNC(a, "G0 X5 Y5\nG0 Z-3\nM2\n");
    EXPECT_EQ(rapids.text(), "UWAGA   Brak ruchów skrawania w jednym z plików");
    EXPECT_EQ(rapids.problems, 1);
}

// "Same" only after comparing: the lowest level holds every cut within the Z tolerance of the lowest
// point, the inside of an arc across the XY plane too, and is never empty.
TEST(CompareNC, SameOnlyAfterComparingTheLowestLevel) {
    // A G18 arc ending 0.005 mm off its circle, lowest at its end; a slot 106 mm away at that depth.
    const std::string arc = "G21 G90 G18\nG0 X0 Y0 Z0\nG1 Z0 F100\nG2 X5 Z-5.005 I5 K0\nM2\n";
    const std::string slot = "G21 G90\nG0 X106 Y0 Z1\nG1 Z-5.005 F100\nG1 X116\nM2\n";
    const RoundTripReport far = RoundTrip::compareNC(arc, slot);
    EXPECT_EQ(far.problems, 1) << far.text();
    EXPECT_TRUE(contains(far.text(), "OK      Najniższe Z: -5,005 mm")) << far.text();
    EXPECT_TRUE(contains(far.text(), "UWAGA   Ścieżki na dnie różnią się o 111 mm")) << far.text();
    // An arc whose lowest point lies inside it: the level is the stretch of X near the bottom.
    const std::string bowl = "G21 G90 G18\nG0 X0 Y0 Z0\nG1 Z0 F100\nG2 X10 Z0 I5 K0\nM2\n";
    const std::string dip = "G21 G90\nG0 X5 Y0 Z1\nG1 Z-5 F100\nM2\n";
    const RoundTripReport bottom = RoundTrip::compareNC(bowl, dip);
    // Within 0.001 mm above Z-5 the arc spans X 5 ± √(5² − 4.999²).
    EXPECT_TRUE(contains(bottom.text(), "UWAGA   Ścieżki na dnie różnią się o 0,1 mm (np.")) << bottom.text();
    EXPECT_EQ(RoundTrip::compareNC(bowl, bowl).problems, 0);
    // A slot 0.0005 mm above the lowest point belongs to the level: a program with one more compares
    // different.
    const std::string base = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10\nG0 Z1\n";
    const std::string extra = base + "G0 X0 Y20\nG1 Z-0.9995\nG1 X40\nG0 Z1\n";
    const RoundTripReport slots = RoundTrip::compareNC(base + "M2\n", extra + "M2\n");
    EXPECT_TRUE(contains(slots.text(), "UWAGA   Ścieżki na dnie różnią się o")) << slots.text();
    EXPECT_EQ(RoundTrip::compareNC(extra + "M2\n", extra + "M2\n").problems, 0);
}

// "Different" only for a different cut: the same cut split or written otherwise is at distance 0.
TEST(CompareNC, TheSameCutWrittenOtherwiseIsTheSame) {
    struct Pair {
        const char* what;
        std::string a, b;
    };
    const std::string start = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\n";
    const std::vector<Pair> pairs = {
        {"a G1 split", start + "G1 X10\nM2\n", start + "G1 X5.025\nG1 X10\nM2\n"},
        {"an arc split", start + "G2 X10 Y0 I5 J0\nM2\n", start + "G2 X5 Y5 I5 J0\nG2 X10 Y0 I0 J-5\nM2\n"},
        {"a full circle as two halves", start + "G2 X0 Y0 I5 J0\nM2\n", start + "G3 X10 Y0 I5 J0\nG3 X0 Y0 I-5 J0\nM2\n"},
        {"R arcs for IJ", start + "G2 X10 Y0 I5 J0\nG3 X20 Y0 I5 J0\nM2\n", start + "G2 X10 Y0 R5\nG3 X20 Y0 R-5\nM2\n"},
        {"a plunge by G0 then G1", start + "G1 X10\nM2\n", "G21 G90\nG0 X0 Y0 Z-0.5\nG1 Z-1 F100\nG1 X10\nM2\n"},
        {"a helix down to the level", start + "G2 X0 Y0 I5 J0\nM2\n",
         "G21 G90\nG0 X0 Y0 Z1\nG1 Z0 F100\nG2 X0 Y0 Z-1 I5 J0\nG2 X0 Y0 I5 J0\nM2\n"},
        {"a helix of three turns by P", "G21 G90\nG0 X0 Y0 Z1\nG1 Z0 F100\nG2 X0 Y0 Z-1 I5 J0\nG2 X0 Y0 Z-2 I5 J0\nG2 X0 Y0 Z-3 I5 J0\nM2\n",
         "G21 G90\nG0 X0 Y0 Z1\nG1 Z0 F100\nG2 X0 Y0 Z-3 I5 J0 P3\nM2\n"},
        {"a circle and a half by P", start + "G3 X10 Y0 I5 J0\nG3 X0 Y0 I-5 J0\nG3 X10 Y0 I5 J0\nM2\n",
         start + "G3 X10 Y0 I5 J0 P2\nM2\n"},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.what);
        const RoundTripReport report = RoundTrip::compareNC(pair.a, pair.b);
        EXPECT_EQ(report.problems, 0) << report.text();
        EXPECT_TRUE(contains(report.text(), "(odchyłka 0 mm)")) << report.text();
    }
}

// A line the controller refuses is refused by its line, with the reason.
TEST(CompareNC, RefusesWhatTheControllerRefuses) {
    const std::string start = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\n";
    auto refused = [](const std::string& words, const std::string& why) {
        return "Linia 4: " + words + " (" + why + ") — sterownik nie wykona tego wiersza.";
    };
    struct Case {
        std::string line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"G1 Y30 (note", refused("(note", "komentarz bez nawiasu zamykającego")},
        {"(a (b)", refused("(a (b)", "komentarz w komentarzu")},
        {"G1 X1 (a))", "Linia 4: znak „)” — sterownik nie wykona tego wiersza."},
        {"F1e3", "Nieprawidłowa liczba w wierszu 4."},
        {"S1e3", "Nieprawidłowa liczba w wierszu 4."},
        {"G4 P1e1", "Nieprawidłowa liczba w wierszu 4."},
        {"F100.5.5", "Nieprawidłowa liczba w wierszu 4."},
        {"F100,5", "Nieprawidłowa liczba w wierszu 4."},
        {"F", "Nieprawidłowa liczba w wierszu 4."},
        {"N", "Nieprawidłowa liczba w wierszu 4."},
        {"S-100", refused("S-100", "ujemne obroty wrzeciona")},
        {"F-100", refused("F-100", "ujemny posuw")},
        {"T1.5", refused("T1.5", "numer narzędzia nie jest liczbą całkowitą nieujemną")},
        {"T0.9999", refused("T0.9999", "numer narzędzia nie jest liczbą całkowitą nieujemną")},
        {"T-1", refused("T-1", "numer narzędzia nie jest liczbą całkowitą nieujemną")},
        {"N-5 G1 X1", refused("N-5", "numer wiersza ze znakiem")},
        {"N+5 G1 X1", refused("N+5", "numer wiersza ze znakiem")},
        {"G4", refused("G4", "postój bez czasu P")},
        {"G4 P-1", refused("P-1", "ujemny czas postoju")},
        {"M1 M3 M6 M8 M48", refused("M1, M3, M6, M8, M48", "więcej niż cztery słowa M")},
        {"G1 X1 " + std::string(247, 'a'), "Linia 4: wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza."},
        {"(" + std::string(251, 'a') + ")", "Linia 4: wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza."},
        {"%", refused("%", "znak procentu, który nie otwiera ani nie zamyka programu")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(start + c.line + "\nM2\n"), c.message) << c.line;
    // What the controller still runs: a line of 252 bytes (a CR before its LF counted), T within 0.0001 of a
    // whole number, N with decimals, four M words, G4 P0 and P-0, S-0.
    for (const std::string& line : std::vector<std::string>{"(" + std::string(250, 'a') + ")", "T1.0001", "T0.99999", "N5.5 G1 X1",
                                                            "M1 M3 M6 M8", "G4 P0", "G4 P-0", "S-0"})
        EXPECT_EQ(refusalOf(start + line + "\nM2\n"), "") << line;
    EXPECT_EQ(refusalOf(start + "(" + std::string(250, 'a') + ")\r\nM2\r\n"),
              "Linia 4: wiersz dłuższy niż 252 bajty — sterownik nie wykona tego wiersza.");
    // A program without an end, and one opened by a percent sign and never closed.
    for (const std::string& program : {std::string(""), start, "%\n" + start, "(c)\n" + start + "M2 (end\n"})
        EXPECT_EQ(refusalOf(program),
                  program.ends_with("(end\n") ? "Linia 5: (end (komentarz bez nawiasu zamykającego) — sterownik nie wykona tego wiersza."
                                              : "Program nie ma końca (M2, M30 ani zamykającego „%”) — sterownik go nie wykona.")
            << program;
    // Nothing after the end is read.
    EXPECT_EQ(RoundTrip::parseNC(start + "M2\nG1 Y(\n").lines, 1);
    EXPECT_EQ(RoundTrip::parseNC("%\n" + start + "%\nG1 Y(\n").lines, 1);
}

// A refusal names the file it comes from, whichever side it is on; the files' own limits are named too.
TEST(CompareNCFiles, RefusalsNameTheirFile) {
    test::TempFolder dir;
    const std::string good = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10\nM2\n";
    test::writeAll(dir / "a.nc", good);
    test::writeAll(dir / "b.nc", "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\nG1 X10 X11\nM2\n");
    const std::string reason = "Linia 4: X10, X11 (ta sama litera dwa razy) — sterownik nie wykona tego wiersza.";
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNCFiles(dir / "a.nc", dir / "b.nc"); }),
              "Plik " + (dir / "b.nc").string() + ": " + reason);
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNCFiles(dir / "b.nc", dir / "a.nc"); }),
              "Plik " + (dir / "b.nc").string() + ": " + reason);
    // B is read as ISO Latin-1: its characters are named by their code points.
    test::writeAll(dir / "c.nc", "G21 G90\nG0 X0 Y0 Z1 (\xE9)\nG1 Z-1 F100 \xE9\nM2\n");
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNCFiles(dir / "a.nc", dir / "c.nc"); }),
              "Plik " + (dir / "c.nc").string() + ": Linia 3: znak „U+00E9” — sterownik nie wykona tego wiersza.");
    // A lowest level beyond the cap names the file and the cap.
    std::string many = "G21 G90\nG0 X0 Y0 Z1\nG1 Z-1 F100\n";
    many.reserve(12'000'000);
    for (size_t i = 0; i < RoundTrip::maxNCLevelPieces; ++i) many += i % 2 ? "X0\n" : "X1\n";
    test::writeAll(dir / "many.nc", many + "M2\n");
    EXPECT_EQ(test::thrownMessage([&] { RoundTrip::compareNCFiles(dir / "a.nc", dir / "many.nc"); }),
              "Plik " + (dir / "many.nc").string() + ": " + RoundTrip::tooLongNCMessage());
}

}  // namespace
}  // namespace qv
