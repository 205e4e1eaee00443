// Drill operations through the generator: straight drilling with pecks and dwell, spiral-milled holes,
// their header notes and refusals.
#include "cam/Drill.h"
#include "cam/Mach3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "TestSupport.h"
#include "cam/AdvancedCAM.h"
#include "cam/NCBody.h"
#include "cam/PathBuilder.h"
#include "cam/MoveTestSupport.h"

namespace qv {
namespace {

using test::baseParameters;
using test::circle;
using test::operationProject;
using test::Parameters;
using test::rect;
using test::thrownMessage;
using test::with;

// Has no state of its own; it just groups the tests under the name Drill.
class Drill : public ::testing::Test {};

// The changes are laid over the drilling method, and the result over the base parameters, so a
// test can override even the method.
Parameters canned(const Parameters& changes = {}) {
    return with(baseParameters("drill"), with({{"DrillingMethod", "CannedCycle"}}, changes));
}

// Layered like canned, which the refusal cases with another method or without a flat base rely on.
// SpiralFlatBase is filled in here because the operation is refused when it is missing or False.
Parameters spiral(const Parameters& changes = {}) {
    return with(baseParameters("drill"), with({{"DrillingMethod", "SpiralMill_CW"}, {"SpiralFlatBase", "True"}},
                                              changes));
}

// Writes a points object as project XML. std::to_string gives six decimals, which is enough for
// the whole numbers used here. The Z is fixed at 0, so the case of a point off that plane writes
// its own XML. Without a matrix the mat element is left out.
std::string points(const std::string& id, const std::vector<std::pair<double, double>>& xy,
                   const std::string& matrix = "") {
    std::string out = "<points id=\"" + id + "\"><pts>";
    for (const auto& [x, y] : xy) out += "<p>" + std::to_string(x) + "," + std::to_string(y) + ",0</p>";
    out += "</pts>";
    if (!matrix.empty()) out += "<mat m=\"" + matrix + "\" />";
    return out + "</points>";
}

// Arc fitting and corner slow-down off, so moves and text stay plain.
NCProgram generatedPlain(const Project& p) { return AdvancedCAM::generate(p, p.operations().at(0), test::plainRun()); }

// The generated program is dropped, since only the text of the refusal matters; a project that
// generates without one fails the comparison with the expected message.
std::string generateError(const Project& p) {
    return thrownMessage([&] { generatedPlain(p); });
}

using test::rapid;
using test::feed;

void expectMoves(const std::vector<Move>& actual, const std::vector<Move>& expected) {
    // A different count ends this function at once, so the loop cannot read past the shorter list.
    // The calling test goes on with its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].rapid, expected[i].rapid);
        EXPECT_NEAR(actual[i].p.x, expected[i].p.x, 1e-9);
        EXPECT_NEAR(actual[i].p.y, expected[i].p.y, 1e-9);
        EXPECT_NEAR(actual[i].p.z, expected[i].p.z, 1e-9);
        // Whether a feed is given is compared before its value, so a feed missing on one side
        // fails by itself and the values are read only when both exist.
        EXPECT_EQ(actual[i].feed.has_value(), expected[i].feed.has_value());
        if (actual[i].feed && expected[i].feed) {
            EXPECT_NEAR(*actual[i].feed, *expected[i].feed, 1e-9);
        }
        EXPECT_EQ(actual[i].dwell, expected[i].dwell);
    }
}

// Returns at most the first six lines of the program without their line ends. A last line that has
// no newline is not returned, and the tests use at(), so a header that is too short throws instead
// of reading past the end.
std::vector<std::string> headerNotes(const NCProgram& program) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = program.text.find('\n', start)) != std::string::npos && out.size() < 6; start = end + 1)
        out.push_back(program.text.substr(start, end - start));
    return out;
}

TEST_F(Drill, SinglePlungeAtCircleCentresAndTranslatedPoints) {
    // A circle centre and a point list moved by (10, 0): holes at (4, 0) and (12, 1).
    const Project p = operationProject(
        "drill", circle("1", 4, 0, 2) + points("2", {{2, 1}}, "1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1"),
        canned({{"RetractHeight", "2"}}), {"1", "2"});
    const NCProgram program = generatedPlain(p);
    const std::vector<std::string> head = headerNotes(program);
    EXPECT_EQ(head.at(2), "(Kolejnosc otworow: najkrotsza trasa)");
    EXPECT_EQ(head.at(3), "(Wiercenie jednym ruchem - jawne ruchy G0/G1)");
    EXPECT_EQ(head.at(4), "(Dokladnosc aproksymacji 0.002 mm; przejazdy miedzy elementami na bezpiecznym Z)");
    // Clearance is at Z 5, the retract height at 2 and the bottom at -3. The tool crosses to the
    // second hole at the retract height and rises to clearance only after the last one. The rapid
    // to (12, 1, 2) appears twice, as the crossing and as the hole's own approach, and both count
    // because the lists are compared move by move.
    expectMoves(program.moves, {rapid(4, 0, 5), rapid(4, 0, 2), feed(4, 0, -3, 100), rapid(4, 0, 2),
                                rapid(12, 1, 2), rapid(12, 1, 2), feed(12, 1, -3, 100), rapid(12, 1, 2),
                                rapid(12, 1, 5)});
    // The leading newline limits the search to program lines that begin with G4, since a header
    // note about a dwell contains the same letters within a line.
    EXPECT_EQ(program.text.find("\nG4 P"), std::string::npos);
}

TEST_F(Drill, PecksReenterAboveThePreviousDepthAndDwellOnceAtTheBottom) {
    const Project p = operationProject(
        "drill", points("1", {{3, 4}}),
        canned({{"TargetDepth", "-2.5"}, {"PeckDistance", "1"}, {"RetractHeight", "1"}, {"Dwell", "1.5"}}), {"1"});
    const NCProgram program = generatedPlain(p);
    const std::vector<std::string> head = headerNotes(program);
    EXPECT_EQ(head.at(2), "(Kolejnosc otworow: najkrotsza trasa)");
    EXPECT_EQ(head.at(3), "(Wiercenie z odwiertami co 1 mm - jawne ruchy G0/G1)");
    EXPECT_EQ(head.at(4), "(Postoj na dnie otworu: G4 P1.5 s)");
    // The dwell is a move of its own: it stays at the bottom, is not a rapid, has no feed and
    // carries the 1.5 s.
    Move dwell{V(3, 4, -2.5), false, std::nullopt, 1.5};
    // Depth 2.5 in pecks of 1 gives bottoms at -1, -2 and -2.5, the last peck being the shorter
    // one. After each retract to Z 1 the tool comes back by rapid to 0.2 above the previous
    // bottom, at -0.8 and -1.8, and feeds from there. The dwell comes once, at the final depth.
    expectMoves(program.moves, {rapid(3, 4, 5), rapid(3, 4, 1),
                                feed(3, 4, -1, 100), rapid(3, 4, 1),
                                rapid(3, 4, -0.8), feed(3, 4, -2, 100), rapid(3, 4, 1),
                                rapid(3, 4, -1.8), feed(3, 4, -2.5, 100), dwell, rapid(3, 4, 1),
                                rapid(3, 4, 5)});
    EXPECT_NE(program.text.find("\nG4 P1.5\n"), std::string::npos);
}

TEST_F(Drill, HolesFollowAShortRouteFromTheOrigin) {
    // The points are listed out of order on purpose: sorted by the route from the origin they have
    // to come out as 10, 20, 30.
    const Project p = operationProject("drill", points("1", {{30, 0}, {10, 0}, {20, 0}}), canned(), {"1"});
    std::vector<double> xs;
    // Without pecks each hole has a single feed move, so the feed moves alone give the order of
    // the holes.
    for (const Move& m : generatedPlain(p).moves)
        if (!m.rapid) xs.push_back(m.p.x);
    EXPECT_EQ(xs, (std::vector<double>{10, 20, 30}));
}

TEST_F(Drill, SmallSpiralHoleIsOneHelixTurnPerLevelAndAFlatBottom) {
    const Project p = operationProject("drill", circle("7", 20, 10, 5), spiral(), {"7"});
    const NCProgram program = generatedPlain(p);
    EXPECT_EQ(program.text.find("Duzy otwor"), std::string::npos);
    // The number of steps in one full turn at the path radius of 1 mm, which is the hole's 2.5
    // less the tool's 1.5. All the indices below are counted in it.
    const int n = AdvancedCAM::PathBuilder::count(1);
    // Rapid over the start, plunge to the stock, three helix turns, the bottom circle, rapid out.
    ASSERT_EQ(program.moves.size(), static_cast<size_t>(2 + 4 * n + 1));
    // Skips the first and the last move, the two rapids. The moves between them, the plunge
    // included, have to stay on the 1 mm circle around (20, 10).
    for (size_t i = 1; i + 1 < program.moves.size(); ++i) {
        const Move& m = program.moves[i];
        EXPECT_FALSE(m.rapid);
        EXPECT_NEAR(std::hypot(m.p.x - 20, m.p.y - 10), 1, 1e-9);
    }
    // Move 1 is the plunge, so the first turn ends at index 1 + n, one level of 1 mm down. Index 1
    // + n / 2 is the opposite side only when n is even, which the next checks count on.
    EXPECT_NEAR(program.moves[1 + n].p.z, -1, 1e-12);
    EXPECT_NEAR(program.moves[1 + n / 2].p.y, 10, 1e-9);  // half a turn: the far side, 0.5 mm down
    EXPECT_LT(program.moves[1 + n / 2].p.x, 20);
    EXPECT_NEAR(program.moves[1 + n / 2].p.z, -0.5, 1e-12);
    // The fourth turn stays at -3 all the way round. It removes the slope that the last helix turn
    // leaves on the bottom.
    for (int k = 1; k <= n; ++k) EXPECT_NEAR(program.moves[1 + 3 * n + k].p.z, -3, 1e-12);
    const Move& out = program.moves.back();
    EXPECT_TRUE(out.rapid);
    // The tool leaves from the point where it began, (21, 10), as the bottom circle closes there.
    EXPECT_NEAR(out.p.x, 21, 1e-12);
    EXPECT_NEAR(out.p.z, 5, 1e-12);
}

TEST_F(Drill, LargeSpiralHoleAddsRingsOutToTheWall) {
    const Project p = operationProject("drill", circle("4", 0, 0, 20), spiral(), {"4"});
    const NCProgram program = generatedPlain(p);
    EXPECT_EQ(headerNotes(program).at(2), "(Duzy otwor #4: spirala w srodku, potem okregi co 1.2 mm)");
    // Rounding to whole micrometres merges points of one circle whose radii differ only by
    // floating-point noise, so the set holds one entry for each circle.
    std::set<long> radii;  // planar radii of the cutting moves at the target depth, in micrometres
    double widest = 0;
    for (const Move& m : program.moves) {
        if (m.rapid) continue;
        const double r = std::hypot(m.p.x, m.p.y);
        widest = std::max(widest, r);
        // Only moves at full depth are collected, which leaves out the higher levels and the
        // sloping part of the helix, while widest looks at every cutting move.
        if (std::fabs(m.p.z + 3) < 1e-12) radii.insert(std::lround(r * 1000));
    }
    // From 1.35 the circles grow by 0.4 × 3 = 1.2 mm up to 7.35. The next would be 8.55, beyond
    // the wall path at 10 - 1.5 = 8.5, so the last one is held at 8.5 and its step is 1.15. Unlike
    // the profile rings, this path has no extra 0.006.
    EXPECT_EQ(radii, (std::set<long>{1350, 2550, 3750, 4950, 6150, 7350, 8500}));
    EXPECT_NEAR(widest, 8.5, 1e-9);  // the tool edge reaches the wall exactly
}

TEST_F(Drill, SpiralHolesReadScaledAndRotatedCircles) {
    // A hole of diameter 0.5 in a drawing scaled by 25.4 and turned 30 degrees about (0, 0): radius 6.35.
    const double c = 25.4 * std::cos(std::numbers::pi / 6), s = 25.4 * std::sin(std::numbers::pi / 6);
    char matrix[200];
    // Seventeen significant digits bring a double back unchanged from text, so the matrix read
    // from the project has the same scale and angle as c and s, and the narrow tolerances below
    // can hold.
    std::snprintf(matrix, sizeof matrix, "%.17g %.17g 0 0 %.17g %.17g 0 0 0 0 25.4 0 0 0 0 1", c, s, -s, c);
    const Project p = operationProject("drill",
                                       "<circle id=\"1\" c=\"1,0,0\" d=\"0.5\"><mat m=\"" + std::string(matrix) +
                                           "\" /></circle>",
                                       spiral(), {"1"});
    // The centre (1, 0) lands on the first row of the matrix, (c, s), about (22, 12.7). Half of
    // 0.5 × 25.4 gives the radius of 6.35.
    const auto [centre, radius] = Mach3::translatedCircle(p.shapes().at(0));
    EXPECT_NEAR(centre.x, c, 1e-9);
    EXPECT_NEAR(centre.y, s, 1e-9);
    EXPECT_NEAR(radius, 6.35, 1e-12);
    double widest = 0;
    // Distances are taken from the mapped centre, not from the drawn one. The widest path is 6.35
    // - 1.5 = 4.85, so the tool size is not scaled along with the drawing.
    for (const Move& m : generatedPlain(p).moves)
        if (!m.rapid) widest = std::max(widest, std::hypot(m.p.x - c, m.p.y - s));
    EXPECT_NEAR(widest, 6.35 - 1.5, 1e-9);
}

// One row of the table below; name is only used to mark a failure in the test output.
struct Refusal {
    const char* name;
    std::string objects;
    Parameters parameters;
    std::string message;
};

TEST_F(Drill, Refusals) {
    const std::string hole = circle("1", 0, 0, 10);
    const std::string method = "Wiercenie: odwiert ≥ 0, wysokość wycofania nad materiałem i nie wyżej niż bezpieczne Z.";
    // Each row changes as little as it can from a setup that works, so the message can be put down
    // to that change. The limits are part of the rows: a retract height of 0 and a hole exactly as
    // wide as the 3 mm tool are both refused. A circle lifted to Z 2 gets the message about the
    // plane, while a stretched or sheared one gets the message about round circles.
    const std::vector<Refusal> cases = {
        {"dwell over a minute", hole, canned({{"Dwell", "61"}}), "Postój na dnie otworu: od 0 do 60 s. Powód: Dwell = 61."},
        {"negative dwell", hole, canned({{"Dwell", "-1"}}), "Postój na dnie otworu: od 0 do 60 s. Powód: Dwell = -1."},
        // The rule of the peck and the retract height names the one given out of its range.
        {"retract at the stock", hole, canned({{"RetractHeight", "0"}}), method + " Powód: RetractHeight = 0."},
        {"retract above clearance", hole, canned({{"RetractHeight", "5.1"}}), method + " Powód: RetractHeight = 5.1."},
        {"1001 pecks", hole, canned({{"TargetDepth", "-10.1"}, {"DepthIncrement", "5"}, {"PeckDistance", "0.01"}}),
         method + " Powód: PeckDistance = 0.01."},
        {"negative peck", hole, canned({{"PeckDistance", "-1"}}), method + " Powód: PeckDistance = -1."},
        // Written as no step or as the stock top (0.0001 in is 0.00254 mm).
        {"peck written as no step", hole, canned({{"PeckDistance", "1e-300"}}), method + " Powód: PeckDistance = 1e-300."},
        {"peck of 0.002 mm", hole, canned({{"TargetDepth", "-1"}, {"PeckDistance", "0.002"}}),
         method + " Powód: PeckDistance = 0.002."},
        {"retract written at the stock", hole, canned({{"RetractHeight", "0.001"}}), method + " Powód: RetractHeight = 0.001."},
        {"rectangle", rect("3", 0, 0, 5, 5), canned(), "Wiercenie wskazuje środki okręgów albo punkty; #3 to pline."},
        {"circle without centre", "<circle id=\"2\" d=\"3\" />", canned(),
         "Wiercenie wskazuje środki okręgów albo punkty; #2 to circle."},
        {"point off Z 0", "<points id=\"5\"><pts><p>1,1,0.5</p></pts></points>", canned(),
         "Punkt wiercenia #5 musi leżeć na Z=0."},
        {"projective matrix",
         "<circle id=\"6\" c=\"0,0,0\" d=\"2\"><mat m=\"1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1\" /></circle>", canned(),
         "Nieprawidłowa macierz #6."},
        {"drill lead-out", hole, canned({{"DrillLeadOut", "True"}}), "Nieobsługiwane DrillLeadOut=True w Op."},
        {"unknown method", hole, spiral({{"DrillingMethod", "Bore"}}), "Nieobsługiwane DrillingMethod=Bore w Op."},
        {"no flat base", hole, spiral({{"SpiralFlatBase", "False"}}), "Nieobsługiwane SpiralFlatBase=False w Op."},
        {"flat base missing", hole, spiral({{"SpiralFlatBase", "-"}}), "Brak parametru SpiralFlatBase w operacji Op."},
        {"spiral dwell", hole, spiral({{"Dwell", "1"}}),
         "Wyjście, postój lub naddatek otworu spiralnego nie jest obsługiwany. Powód: Dwell = 1."},
        {"spiral allowance", hole, spiral({{"RoughingClearance", "0.2"}}),
         "Wyjście, postój lub naddatek otworu spiralnego nie jest obsługiwany. Powód: RoughingClearance = 0.2."},
        {"hole as wide as the tool", circle("8", 0, 0, 3), spiral(),
         "Otwór #8 musi mieć średnicę większą od frezu."},
        {"spiral over a rectangle", rect("3", 0, 0, 5, 5), spiral(),
         "Operacja wymaga okręgów bez skalowania i obrotu. Kontur: #3."},
        {"stretched circle", "<circle id=\"9\" c=\"0,0,0\" d=\"10\"><mat m=\"2 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\" /></circle>",
         spiral(), "Operacja wymaga okręgów bez skalowania i obrotu. Kontur: #9."},
        {"sheared circle", "<circle id=\"9\" c=\"0,0,0\" d=\"10\"><mat m=\"1 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1\" /></circle>",
         spiral(), "Operacja wymaga okręgów bez skalowania i obrotu. Kontur: #9."},
        {"lifted circle", "<circle id=\"9\" c=\"0,0,0\" d=\"10\"><mat m=\"1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1\" /></circle>",
         spiral(), "Geometria musi leżeć na Z=0."},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the single character after id=" in the first object as the reference of the
        // operation. A row therefore needs an id of one character, and only its first object would
        // be drilled.
        const std::string id = c.objects.substr(c.objects.find("id=\"") + 4, 1);
        EXPECT_EQ(generateError(operationProject("drill", c.objects, c.parameters, {id})), c.message);
    }
}

TEST_F(Drill, LaterSpiralHoleFailsOnItsTurn) {
    // The narrow hole is listed first but comes last on the route: the call still fails (every hole is
    // measured before any is cut).
    const Project p = operationProject("drill", circle("1", 1, 0, 10) + circle("2", 50, 0, 2) + circle("3", 20, 0, 10),
                                       spiral(), {"2", "3", "1"});
    // The other two holes are 10 mm wide and take the cutter. #2, at 2 mm, is named although it
    // lies farthest from the origin.
    EXPECT_EQ(generateError(p), "Otwór #2 musi mieć średnicę większą od frezu.");
}

}  // namespace
}  // namespace qv
