// Layered roughing: its layers, entries, links, refusals and cancellation.
#include "threed/Roughing3D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <string>

#include "TestSupport.h"
#include "nc/StockSimulation.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DWriter.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::roughing;
using test::grid;

// A 10 × 10 mm block with its top at Z 0 on a plate at −5, 40 × 40 mm, cells of 0.25 mm.
Relief blockOnPlate() {
    return grid(160, 160, 0.25, [](double x, double y) {
        return std::abs(x - 20) < 5 && std::abs(y - 20) < 5 ? 0.0 : -5.0;
    });
}

Machining3DSettings rough(double stepDown, double stepOver, double allowance) {
    Machining3DSettings s;
    s.roughDiameter = 6;
    s.stepDown = stepDown;
    s.roughStepOver = stepOver;
    s.allowance = allowance;
    return s;
}

// The heights of the horizontal feed moves: the layers that were cut.
std::set<double> layersCut(const std::vector<Move>& moves) {
    std::set<double> z;
    for (size_t i = 1; i < moves.size(); ++i)
        if (!moves[i].rapid && moves[i].p.z == moves[i - 1].p.z &&
            (moves[i].p.x != moves[i - 1].p.x || moves[i].p.y != moves[i - 1].p.y))
            z.insert(moves[i].p.z);
    return z;
}

TEST(Roughing3D, BlockOnAPlateInThreeLayers) {
    const Relief relief = blockOnPlate();
    const Machining3DSettings s = rough(1.5, 2.5, 0.5);
    const std::vector<Move> moves = roughing(relief, s);
    EXPECT_EQ(layersCut(moves), (std::set<double>{-4.5, -3, -1.5}));
    const DropCutter surface(relief, Tool3D{6, false}, 0.5, false);
    double lowest = 0;
    bool ramped = false;
    const double maxSlope = std::tan(3 * M_PI / 180) + 1e-9;
    for (size_t i = 1; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const V& from = moves[i - 1].p;
        if (moves[i - 1].rapid && !m.rapid) {  // never into material sideways after a rapid
            EXPECT_TRUE(m.p.x == from.x && m.p.y == from.y) << i;
        }
        if (m.rapid) continue;
        lowest = std::min(lowest, m.p.z);
        EXPECT_GE(m.p.z, surface.height(m.p.x, m.p.y) - 1e-6) << i;
        const double run = std::hypot(m.p.x - from.x, m.p.y - from.y);
        if (run > 0 && m.p.z < from.z) {
            ramped = true;
            EXPECT_LE((from.z - m.p.z) / run, maxSlope) << i;
        }
        // A vertical plunge straight into a cut (not onto a ramp) is left only for segments too short to
        // ramp on: under a quarter of the diameter (here that also covers more than 40 legs).
        if (run == 0 && m.p.z < from.z && i + 1 < moves.size() && !moves[i + 1].rapid && moves[i + 1].p.z == m.p.z &&
            from.z > m.p.z + 1.5 - 1e-9) {
            EXPECT_LT(std::abs(moves[i + 1].p.x - m.p.x), 1.5) << i;
        }
    }
    EXPECT_EQ(lowest, -4.5);
    EXPECT_TRUE(ramped);
    EXPECT_EQ(moves.back().p.z, s.clearance);

    // Cut into a stock block, the program runs no rapid through material.
    const NCProgram program = Machining3D::program("blok", "zgrubna", moves, 2, 6, false, 24000, 5, {});
    const StockHeightmap stock =
        StockSimulation::run({program}, 6, 0, 90, test::plainRun(), 400000, StockSimulation::Rect{0, 0, 40, 40});
    EXPECT_EQ(stock.rapidsInMaterial, 0);
    EXPECT_LT(Machining3D::quality(stock, relief).gouge, 0.05);
}

TEST(Roughing3D, LayersEndAtTheLowestTip) {
    struct Case {
        double floor;
        std::set<double> layers;
    };
    // Heights are single precision: a floor a hair below a multiple of the step is its own last layer.
    const double hair = static_cast<float>(-4.0000005);
    for (const Case& c : {Case{-5, {-5, -4, -2}}, Case{-4, {-4, -2}}, Case{hair, {hair, -2}}}) {
        const Relief flat = grid(40, 20, 0.5, [&](double, double) { return c.floor; });
        for (const double ramp : {3.0, 0.0}) {
            Machining3DSettings s = rough(2, 3, 0);
            s.rampAngle = ramp;
            EXPECT_EQ(layersCut(roughing(flat, s)), c.layers) << c.floor << " ramp " << ramp;
        }
    }
}

// Nothing to rough, each for its true reason with the values that decide it and what to do: a model at
// the stock top, one no deeper than the allowance, and one whose hollows are all narrower than the tool
// (a spike 0.5 mm wide and 440 mm deep).
TEST(Roughing3D, RefusesWhatNeedsNoRoughingForItsTrueReason) {
    const Relief flat = grid(20, 20, 0.5, [](double, double) { return 0.0; });
    const Relief shallow = grid(20, 20, 0.5, [](double, double) { return -0.3; });
    const Relief spike = grid(25, 25, 0.02, [](double x, double y) {
        return -440 * std::max(std::abs(x - 0.25), std::abs(y - 0.25)) / 0.24;
    });
    // Each refusal names the setting it lies in: roughing itself, the allowance, the cutter's diameter.
    const struct {
        const char* what;
        Relief relief;
        std::string message, setting;
    } cases[] = {
        {"flat", flat, "Model nie wymaga obróbki zgrubnej (leży na powierzchni materiału).", "rough"},
        {"empty", Relief{}, "Model nie wymaga obróbki zgrubnej (leży na powierzchni materiału).", "rough"},
        {"shallow", shallow,
         "Model jest głęboki tylko na 0,3 mm, nie więcej niż naddatek 0,5 mm — obróbka zgrubna nie ma czego zdjąć; "
         "zmniejsz naddatek albo wyłącz obróbkę zgrubną.",
         "allow"},
        {"spike", spike,
         "Frez zgrubny ⌀ 6 mm nie mieści się w żadnym zagłębieniu modelu 0,5 × 0,5 mm, głębokiego na 440 mm — wybierz "
         "mniejszy frez zgrubny albo wyłącz obróbkę zgrubną.",
         "rD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::thrownMessage([&] { roughing(c.relief, rough(2, 2.7, 0.5)); }), c.message) << c.what;
        EXPECT_EQ(test::refusedSetting([&] { roughing(c.relief, rough(2, 2.7, 0.5)); }), c.setting) << c.what;
    }
    // 1 mm deep in steps of 0.00009 mm over 400 rows: 11,112 layers.
    const Relief deep = grid(4, 400, 0.05, [](double, double) { return -1.0; });
    Machining3DSettings fine = rough(0.00009, 0.05, 0);
    fine.roughDiameter = 0.1;
    EXPECT_EQ(test::thrownMessage([&] { roughing(deep, fine); }),
              "Zbyt wiele przejść zgrubnych (limit 4 000 000 rzędów we wszystkich warstwach) — zwiększ zejście lub "
              "krok boczny.");
    EXPECT_EQ(test::refusedSetting([&] { roughing(deep, fine); }), "down");
}

TEST(Roughing3D, WithoutARampEveryDescentIsAVerticalPlunge) {
    const Relief relief = blockOnPlate();
    Machining3DSettings s = rough(1.5, 2.5, 0.5);
    s.rampAngle = 0;
    const std::vector<Move> moves = roughing(relief, s);
    int plunges = 0;
    for (size_t i = 1; i < moves.size(); ++i) {
        if (moves[i].rapid || !(moves[i].p.z < moves[i - 1].p.z)) continue;
        ++plunges;
        EXPECT_EQ(moves[i].p.x, moves[i - 1].p.x) << i;
        EXPECT_EQ(moves[i].p.y, moves[i - 1].p.y) << i;
        EXPECT_EQ(moves[i].feed, s.roughPlunge) << i;
    }
    EXPECT_GE(plunges, 3);
}

TEST(Roughing3D, RowsLinkAlongTheLayerUnlessTheGroundRises) {
    // One layer at −2 over a flat pocket: after the first entry every row is reached along the layer.
    // A 1 mm tool with rows 2 mm apart; a ridge in the middle between two rows stops that link.
    Machining3DSettings s = rough(2, 2, 0);
    s.roughDiameter = 1;
    s.rampAngle = 0;
    const auto rapids = [](const std::vector<Move>& moves) {
        return std::count_if(moves.begin(), moves.end(), [](const Move& m) { return m.rapid; });
    };
    const Relief pocket = grid(100, 41, 0.1, [](double, double) { return -2.0; });
    const auto plain = roughing(pocket, s);
    EXPECT_EQ(rapids(plain), 3);  // over the start, down fast, and the final retract
    const Relief ridged = grid(100, 41, 0.1, [](double, double y) { return std::abs(y - 1.05) < 0.05 ? 0.0 : -2.0; });
    const auto blocked = roughing(ridged, s);
    EXPECT_EQ(rapids(blocked), 6);  // one more retract, over the next row and down
    EXPECT_EQ(layersCut(blocked), (std::set<double>{-2}));
}

TEST(Roughing3D, CancelledRunsEndWithoutMoves) {
    const Relief relief = blockOnPlate();
    const Machining3DSettings s = rough(1.5, 2.5, 0.5);
    // Rows of the height field, then once after the heights, then once per layer.
    const int rows = static_cast<int>(Machining3D::passLine(0, 160, 0.25, 2.5).size());
    for (const int stopAfter : {0, rows - 1, rows, rows + 1, rows + 2}) {
        std::atomic<int> calls{0};
        EXPECT_EQ(test::thrownMessage([&] { roughing(relief, s, [&] { return ++calls > stopAfter; }); }), "Przerwano.")
            << stopAfter;
    }
}

}  // namespace
}  // namespace qv
