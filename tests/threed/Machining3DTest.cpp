// The 3D machining run: passes and their programs, the note lines, validation first, cancellation.
#include "threed/Machining3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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
        // Named by the diameter of the first pass whose cutter takes too much.
        EXPECT_EQ(test::refusedSetting([&] { Machining3D::checkRun(fine, s); }), s.roughing ? "rD" : "fD");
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


// A run the job cannot take is refused before any of it is computed: no pass asks whether to stop, none
// reports progress. The stock a model 7802 mm deep would need, a finishing pass whose rows alone give
// more than 2,000,000 moves over a 300 m long model, a finishing or rest pass of more samples than it
// may take, a rest pass whose stock simulation would need too large a grid, and settings that do not
// hold.
TEST(Machining3D, WorkTheJobCannotTakeIsRefusedBeforeAnyPass) {
    const auto deepAt = [](double z) { return grid(20, 20, 1, [z](double x, double y) { return x < 1 && y < 1 ? z : -1.0; }); };
    const auto longest = [](int rows) { return grid(2, rows, 0.3, [](double, double y) { return y < 1 ? -2.0 : -1.0; }); };
    const Relief wide = grid(2000, 1000, 0.05, [](double x, double) { return -1 - x / 100; });
    Machining3DSettings denseFinish, denseRest, roughThenRest, none;
    denseFinish.finishStepOver = 0.003;
    denseRest.rest = true;
    denseRest.restStepOver = 0.003;
    roughThenRest.finishing = false;
    roughThenRest.rest = true;
    roughThenRest.restStepOver = 1;
    none.roughing = none.finishing = false;
    const std::string tooDeep = "Materiał pod modelem musiałby mieć 7803 mm grubości (model jest głęboki na 7802 mm, do "
                                "tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.";
    const std::string atLimit = "Materiał pod modelem musiałby mieć 1000 mm grubości (model jest głęboki na 999 mm, do "
                                "tego 1 mm), a grubość materiału musi wynosić od 0 do 1000 mm.";
    // Each refusal names the setting it lies in ("model": the model's own depth).
    struct Case {
        const char* what;
        Relief relief;
        Machining3DSettings settings;
        std::string message, setting;
    };
    const Case cases[] = {
        {"7802 mm deep", deepAt(-7802), Machining3DSettings(), tooDeep, "model"},
        {"999 mm deep", deepAt(-999), Machining3DSettings(), atLimit, "model"},
        {"1,000,001 rows", longest(1'000'001), Machining3DSettings(),
         "Obróbka wykańczająca przekroczyłaby limit 2 milionów ruchów (rzędów: 1000001) — zwiększ krok boczny.", "fOver"},
        {"finishing samples", wide, denseFinish,
         "Zbyt gęsta obróbka wykańczająca (limit 30 000 000 punktów przejścia) — zwiększ krok boczny.", "fOver"},
        {"rest samples", wide, denseRest, "Zbyt gęste resztki (limit 30 000 000 punktów) — zwiększ krok boczny.", "xOver"},
        // 2 × 2,000,000 cells of 1 mm: the rest pass's simulation grid of 600,000 cells would need 1,550,000.
        {"rest simulation grid", grid(2, 2'000'000, 1, [](double, double) { return -2.0; }), roughThenRest,
         "Obszar symulacji przekracza limit komórek siatki materiału: materiał jest zbyt duży albo zbyt wydłużony. "
         "Zmniejsz obszar materiału (wymiary albo margines).",
         "rest"},
        {"no pass", bump(), none, "Włącz obróbkę zgrubną lub wykańczającą.", "rough"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> polls{0}, reports{0};
        RunControl run;
        run.progress = [&](double, std::string_view) { ++reports; };
        EXPECT_EQ(test::thrownMessage([&] { Machining3D::generate(c.relief, c.settings, "x", [&] { return ++polls < 0; }, run); }),
                  c.message);
        EXPECT_EQ(polls, 0);
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(test::refusedSetting([&] { Machining3D::checkRun(c.relief, c.settings); }), c.setting);
    }
    // Just inside each limit the run is taken: a stock of 999.9 mm, and 1,000,000 rows, which give at least
    // 1,999,999 moves.
    EXPECT_EQ(Machining3D::stockThickness(deepAt(-998.9)), 999.9000244140625);  // the height is a float
    EXPECT_EQ(test::thrownMessage([&] { Machining3D::checkRun(deepAt(-998.9), Machining3DSettings()); }), "");
    EXPECT_EQ(test::thrownMessage([&] { Machining3D::checkRun(longest(1'000'000), Machining3DSettings()); }), "");
}

// A wavy 20 × 20 mm relief whose hollows the 3 mm finisher cannot reach: every pass runs, the rest one
// after simulating the other two.
Relief waves() {
    return grid(200, 200, 0.1, [](double x, double y) { return -2.5 + std::sin(2 * x) * std::cos(2 * y); });
}

// Every long loop of a run (the heights of each pass's rows, roughing's layers, finishing's rows, the
// rest pass's simulation, rows and layers) answers a cancel at once: cancelled at a report in the middle
// of each stretch of reports, the run throws "Przerwano." after at most one more report, the one a
// second thread had under way.
TEST(Machining3D, EveryLongLoopStopsWhenTheRunIsCancelled) {
    Machining3DSettings s;
    s.stepDown = 0.25;
    s.rest = true;
    s.restStepDown = 0.5;
    struct Report {
        std::string text;
        double fraction;
    };
    std::mutex lock;
    std::vector<Report> reports;
    RunControl run = RunControl::limitedTo(2);
    run.progress = [&](double fraction, std::string_view text) {
        const std::lock_guard guard(lock);
        reports.push_back({std::string(text), fraction});
    };
    ASSERT_EQ(Machining3D::generate(waves(), s, "fale", {}, run).size(), 3u);
    // Stretches: a new text, or a fraction that starts again from the beginning.
    std::vector<std::pair<std::size_t, std::size_t>> stretches;  // first report, count
    for (std::size_t k = 0; k < reports.size(); ++k) {
        if (k == 0 || reports[k].text != reports[k - 1].text || reports[k].fraction < reports[k - 1].fraction - 0.25)
            stretches.emplace_back(k, 0);
        ++stretches.back().second;
    }
    std::set<std::string> texts;
    for (const Report& r : reports) texts.insert(r.text);
    EXPECT_EQ(texts, (std::set<std::string>{"Obróbka zgrubna (warstwami Z)", "Obróbka wykańczająca (po powierzchni)",
                                            "Symulacja zbierania materiału…", "Resztki"}));
    ASSERT_GE(stretches.size(), 7u);  // roughing heights and layers, finishing heights and rows, and the rest pass
    for (const auto& [first, count] : stretches) {
        const std::size_t stopAt = first + count / 2 + 1;  // the report that cancels, counted from 1
        SCOPED_TRACE(reports[stopAt - 1].text + " " + std::to_string(stopAt) + " of " + std::to_string(reports.size()));
        CAMCancellation token;
        RunControl cancelling = RunControl::limitedTo(2);
        cancelling.cancellation = &token;
        std::atomic<std::size_t> seen{0}, after{0};
        cancelling.progress = [&](double, std::string_view) {
            if (token.isCancelled()) ++after;
            if (++seen == stopAt) token.cancel();
        };
        EXPECT_EQ(test::thrownMessage([&] { Machining3D::generate(waves(), s, "fale", {}, cancelling); }), "Przerwano.");
        EXPECT_LE(after, 1u);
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
