// The 3D machining run: passes and their programs, the note lines, validation first, cancellation.
#include "threed/Machining3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <string>

#include "TestSupport.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::grid;

// A 20 × 20 mm bump 4 mm high on a floor at −4, cells of 0.1 mm.
Relief bump() {
    return grid(200, 200, 0.1, [](double x, double y) {
        const double d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
        return d2 < 16 ? -4 + std::sqrt(16 - d2) : -4.0;
    });
}

TEST(Machining3D, DefaultSettingsRoughThenFinish) {
    const std::vector<NCProgram> programs = Machining3D::generate(bump(), Machining3DSettings(), "Garb");
    ASSERT_EQ(programs.size(), 2u);
    const NCProgram& rough = programs[0];
    const NCProgram& finish = programs[1];
    EXPECT_EQ(rough.toolNumber, 2);
    EXPECT_EQ(rough.toolDiameter, 6);
    EXPECT_EQ(rough.toolProfile, "EndMill");
    EXPECT_NE(rough.text.find("(Garb - zgrubna)\n"), std::string::npos);
    EXPECT_NE(rough.text.find("(Zgrubna: zejscie 2 mm, krok 2.7 mm, naddatek 0.5 mm, wejscie rampa 3 st.)\n"),
              std::string::npos);
    EXPECT_EQ(finish.toolNumber, 8);
    EXPECT_EQ(finish.toolDiameter, 3);
    EXPECT_EQ(finish.toolProfile, "BallNose");
    EXPECT_NE(finish.text.find("(Garb - wykanczajaca)\n(Obrobka 3D z mapy wysokosci; frez kulisty D3)\n"
                               "(Wykanczajaca: kierunek X, krok 0.3 mm)\n"),
              std::string::npos);
}

TEST(Machining3D, NotesOfEveryPass) {
    Machining3DSettings s;
    s.rampAngle = 0;
    EXPECT_EQ(Machining3D::roughingNote(s), "Zgrubna: zejscie 2 mm, krok 2.7 mm, naddatek 0.5 mm, wejscie pionowe");
    s.direction = "XY";
    s.finishStepOver = 0.25;
    EXPECT_EQ(Machining3D::finishingNote(s), "Wykanczajaca: kierunek XY, krok 0.25 mm");
    struct Case {
        double area, stepDown;
        const char* text;
    };
    for (const Case& k : {Case{12.345, 1, "Resztki po poprzednim frezie: 12.3 mm2, krok 0.1 mm, zejscie 1 mm"},
                          Case{0.05, 0.5, "Resztki po poprzednim frezie: 0.1 mm2, krok 0.1 mm, zejscie 0.5 mm"},
                          Case{7.25, 0, "Resztki po poprzednim frezie: 7.3 mm2, krok 0.1 mm, zejscie jednym przejsciem"}}) {
        s.restStepDown = k.stepDown;
        EXPECT_EQ(Machining3D::restNote(s, k.area), k.text);
    }
}

TEST(Machining3D, SettingsAreCheckedBeforeAnyPass) {
    Machining3DSettings s;
    s.roughing = false;
    s.finishing = false;
    std::atomic<int> calls{0};
    EXPECT_EQ(test::thrownMessage([&] { Machining3D::generate(bump(), s, "x", [&] { return ++calls < 0; }); }),
              "Włącz obróbkę zgrubną lub wykańczającą.");
    EXPECT_EQ(calls, 0);
}

// A 0.2 × 0.2 mm grid of 0.0001 mm cells: the footprint of a 3 mm or 6 mm tool would take billions of
// entries. The run is refused by its estimate, before any of it is allocated.
TEST(Machining3D, AFootprintTooLargeForMemoryIsRefusedBeforeItIsMade) {
    const Relief fine = grid(2000, 2000, 0.0001, [](double x, double) { return -x; });
    const std::string refused = "Za drobna siatka modelu dla tego frezu: potrzeba ok. ";
    Machining3DSettings finishOnly;
    finishOnly.roughing = false;
    for (const Machining3DSettings& s : {Machining3DSettings(), finishOnly}) {
        const std::string message = test::thrownMessage([&] { Machining3D::generate(fine, s, "drobna"); });
        EXPECT_EQ(message.rfind(refused, 0), 0u) << message;
        EXPECT_NE(message.find(" GB pamięci (najwięcej 2 GB) — zwiększ komórkę siatki."), std::string::npos) << message;
    }
    EXPECT_EQ(test::thrownMessage([&] { DropCutter(fine, Tool3D{3, true}, 0, false); }).rfind(refused, 0), 0u);
    // A fine tool over the same grid, and the usual tools over the usual grids, fit easily.
    EXPECT_LT(Machining3D::cutterBytes(fine, Tool3D{0.01, true}, 0), 0.2 * Machining3D::maxRunBytes);
    EXPECT_LT(Machining3D::runBytes(bump(), Machining3DSettings()), 0.05 * Machining3D::maxRunBytes);
    Machining3DSettings large;
    large.rest = true;
    large.roughDiameter = large.finishDiameter = 99;
    large.allowance = 19;
    const Relief usual = grid(1500, 1000, 0.02, [](double, double) { return -1.0; });
    EXPECT_LT(Machining3D::runBytes(usual, large), Machining3D::maxRunBytes);
}

// A groove the 3 mm finisher cannot reach: the rest pass simulates the finishing program alone (no
// roughing) and follows it as the third program's tool 10.
TEST(Machining3D, RestFollowsFinishingAndACancelAnywhereGivesNothing) {
    const Relief relief = grid(160, 100, 0.05, [](double x, double) { return std::abs(x - 4) < 0.6 ? -1.5 : 0.0; });
    Machining3DSettings s;
    s.roughing = false;
    s.rest = true;
    s.restStepDown = 0.5;
    std::atomic<int> calls{0};
    const std::vector<NCProgram> programs = Machining3D::generate(relief, s, "rowek", [&] { return ++calls < 0; });
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[1].toolNumber, 10);
    EXPECT_EQ(programs[1].toolProfile, "BallNose");
    EXPECT_NE(programs[1].text.find("(rowek - resztki)\n"), std::string::npos);
    EXPECT_NE(programs[1].text.find(", krok 0.1 mm, zejscie 0.5 mm)\n"), std::string::npos);

    // Finishing rows, then the rest rows: every stop point inside the run ends it with nothing. The rest
    // pass's stock simulation also asks on a timer, so a run asks a varying number of times: the latest
    // stop point keeps a third of the run in hand.
    const int total = calls;
    ASSERT_GT(total, 40);
    for (const int stopAfter : {0, total / 8, total / 3, total / 2, 2 * total / 3}) {
        std::atomic<int> seen{0};
        EXPECT_EQ(test::thrownMessage([&] { Machining3D::generate(relief, s, "rowek", [&] { return ++seen > stopAfter; }); }),
                  "Przerwano.")
            << stopAfter << " of " << total;
    }
}


// The coordinates of the rows a program cuts along: the Y of feed moves along X (alongX) or the X of
// feed moves along Y, each once.
std::set<double> rowCoordinates(const NCProgram& program, bool alongX) {
    std::set<double> rows;
    for (std::size_t i = 1; i < program.moves.size(); ++i) {
        const Move& m = program.moves[i];
        const V& from = program.moves[i - 1].p;
        if (m.rapid) continue;
        if (alongX && m.p.y == from.y && m.p.x != from.x) rows.insert(m.p.y);
        if (!alongX && m.p.x == from.x && m.p.y != from.y) rows.insert(m.p.x);
    }
    return rows;
}

// Every pass cuts its rows exactly the step-over asked apart, between the grid's rows where they fall
// there: from the first cell centre on, the last cell centre closing the pass.
TEST(Machining3D, RowsLieExactlyTheStepOverApart) {
    const struct {
        const char* pass;
        double cell;
        double step;
        std::string direction;
        int cells;  // of the square relief
    } cases[] = {
        {"wykanczajaca", 0.5, 0.3, "X", 40},   {"wykanczajaca", 0.5, 0.3, "Y", 40},
        {"wykanczajaca", 0.25, 0.1, "XY", 40}, {"wykanczajaca", 0.25, 0.003, "X", 12},
        {"wykanczajaca", 0.5, 0.7, "X", 40},   {"zgrubna", 0.5, 1.3, "X", 60},
        {"zgrubna", 0.25, 0.1, "X", 100},       {"resztki", 0.25, 0.15, "X", 60},
        {"resztki", 0.5, 0.3, "Y", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pass) + " cell " + std::to_string(c.cell) + " step " + std::to_string(c.step) + " " +
                     c.direction);
        const double size = c.cells * c.cell;
        // A bowl 2 mm deep with a 0.6 mm groove across it that only the rest tool reaches.
        const Relief relief = grid(c.cells, c.cells, c.cell, [&](double x, double y) {
            const double d = std::hypot(x - size / 2, y - size / 2) / (size / 2);
            return std::abs(x - size / 2) < 0.3 ? -2.5 : -2 * std::max(0.0, 1 - d * d);
        });
        Machining3DSettings s;
        s.roughing = std::string(c.pass) == "zgrubna";
        s.roughStepOver = c.step;
        s.stepDown = 0.5;  // the top layer spans many rows of the bowl
        s.finishing = std::string(c.pass) != "zgrubna";
        s.finishStepOver = c.pass == std::string("wykanczajaca") ? c.step : 1;
        s.direction = c.direction;
        s.rest = std::string(c.pass) == "resztki";
        s.restStepOver = c.step;
        s.restStepDown = 0;
        const std::vector<NCProgram> programs = Machining3D::generate(relief, s, "rzedy");
        const auto program = std::find_if(programs.begin(), programs.end(), [&](const NCProgram& p) {
            return p.text.find(std::string("(rzedy - ") + c.pass + ")") != std::string::npos;
        });
        ASSERT_NE(program, programs.end());
        const double first = c.cell / 2, last = size - c.cell / 2;
        std::set<double> lattice;  // every row the step-over gives
        for (int k = 0; first + k * c.step <= last + 1e-9; ++k) lattice.insert(first + k * c.step);
        for (const bool alongX : {true, false}) {
            if (c.direction != "XY" && alongX != (c.direction != "Y")) continue;
            const std::set<double> rows = rowCoordinates(*program, alongX);
            ASSERT_GE(rows.size(), 2u) << alongX;
            std::size_t stepApart = 0;
            for (auto it = rows.begin(); it != rows.end(); ++it) {
                const double k = (*it - first) / c.step;
                EXPECT_TRUE(std::abs(k - std::round(k)) < 1e-6 || std::abs(*it - last) < 1e-9) << *it;
                if (std::next(it) != rows.end() && std::abs(*std::next(it) - *it - c.step) < 1e-6) ++stepApart;
            }
            EXPECT_GT(stepApart, 0u);
            // Finishing cuts every row of the step-over and the last cell centre.
            if (c.pass == std::string("wykanczajaca")) {
                EXPECT_EQ(rows.size(), lattice.size() + (std::abs(*lattice.rbegin() - last) < 1e-9 ? 0 : 1));
                EXPECT_NEAR(*rows.rbegin(), last, 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace qv
