// Rest machining: the widened leftover mask, the leftover marks, layers, and the rest pass's safety.
#include "threed/RestMachining.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "nc/StockSimulation.h"
#include "threed/Finishing3D.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DWriter.h"
#include "threed/MeshPlacement.h"
#include "threed/ThreeDTestSupport.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::grid;

// The disc widening done cell by cell, every marked cell against every cell.
std::vector<bool> dilateNaively(const std::vector<bool>& mask, std::int64_t nx, std::int64_t ny, std::int64_t c) {
    std::vector<bool> out(mask.size(), false);
    for (std::int64_t iy = 0; iy < ny; ++iy)
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            if (!mask[iy * nx + ix]) continue;
            for (std::int64_t dy = -c; dy <= c; ++dy)
                for (std::int64_t dx = -c; dx <= c; ++dx) {
                    const std::int64_t x = ix + dx, y = iy + dy;
                    if (dx * dx + dy * dy <= c * c && x >= 0 && x < nx && y >= 0 && y < ny) out[y * nx + x] = true;
                }
        }
    return out;
}

TEST(RestMachining, DilateEqualsTheDiscAroundEveryMark) {
    std::mt19937 random(7);
    struct Case {
        std::int64_t nx, ny, c;
        double density;
    };
    for (const Case& k : {Case{1, 1, 3, 1.0}, Case{9, 7, 0, 0.2}, Case{40, 25, 1, 0.01}, Case{40, 25, 4, 0.005},
                          Case{31, 60, 7, 0.002}, Case{50, 50, 30, 0.001}}) {
        std::vector<bool> mask(static_cast<size_t>(k.nx * k.ny));
        std::bernoulli_distribution marked(k.density);
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = marked(random);
        mask[static_cast<size_t>(k.nx * k.ny - 1)] = true;  // a corner, so the disc is clipped by the edges
        EXPECT_EQ(Machining3D::dilate(mask, k.nx, k.ny, k.c), dilateNaively(mask, k.nx, k.ny, k.c))
            << k.nx << " × " << k.ny << ", c " << k.c;
    }
}

TEST(RestMachining, LeftoverMarksOnlyStockAboveTheThreshold) {
    // No programs: the uncut block stands at Z 0 over a flat relief at the given height.
    struct Case {
        double z;
        bool marked;
    };
    for (const Case& k : {Case{-1, true}, Case{-0.06, true}, Case{-0.04, false}, Case{0, false}}) {
        const Relief relief = grid(100, 50, 0.1, [&](double, double) { return k.z; });
        const Machining3D::Leftover left = Machining3D::leftover(relief, {}, 0.05);
        const auto count = std::count(left.marked.begin(), left.marked.end(), true);
        EXPECT_EQ(count, k.marked ? static_cast<std::int64_t>(left.marked.size()) : 0) << k.z;
        EXPECT_NEAR(left.area, k.marked ? 50.0 : 0.0, 1.0) << k.z;
        EXPECT_DOUBLE_EQ(left.area, static_cast<double>(count) * left.map.cell * left.map.cell);
        // The stock is 1 mm thicker than the relief is deep, and at least 1 mm.
        EXPECT_NEAR(left.map.bottom, -std::max(1 - k.z, 1.0), 1e-6);
        EXPECT_LE(left.map.nx * left.map.ny, 1'200'000);
    }
}

// A 10 × 6 mm flat relief with a groove 1.2 mm wide and 1.5 mm deep along Y at X = 5, and its finishing
// program with a 3 mm ball.
struct Groove {
    Relief relief = grid(200, 120, 0.05, [](double x, double) { return std::abs(x - 5) < 0.6 ? -1.5 : 0.0; });
    Machining3DSettings settings = [] {
        Machining3DSettings s;
        s.roughing = false;
        s.finishStepOver = 0.3;
        s.rest = true;
        s.restStepOver = 0.1;
        s.restStepDown = 0.5;
        return s;
    }();
    std::vector<NCProgram> finished() const {
        return {Machining3D::program("g", "f", Machining3D::finishing(relief, settings), 8, 3, true, 24000, 5, {})};
    }
};

std::vector<Move> feeds(const std::vector<Move>& moves) {
    std::vector<Move> result;
    for (const Move& m : moves)
        if (!m.rapid) result.push_back(m);
    return result;
}

double lowestZ(const std::vector<Move>& moves) {
    double z = HUGE_VAL;
    for (const Move& m : moves) z = std::min(z, m.p.z);
    return z;
}

TEST(RestMachining, OneLayerAtTheTipWithoutStepDown) {
    Groove g;
    g.settings.restStepDown = 0;
    const std::vector<NCProgram> before = g.finished();
    const Machining3D::RestResult rest = Machining3D::restMachining(g.relief, g.settings, before);
    ASSERT_FALSE(rest.moves.empty());
    EXPECT_GT(rest.area, 0);
    // Every feed move ends on the rest cutter's surface: one layer, cut at the tip height. Beside the
    // groove's walls the tool climbs or drops straight over a point on the surface, level with the edge.
    const DropCutter surface(g.relief, Tool3D{1, true}, 0, false);
    const std::vector<Move> cuts = feeds(rest.moves);
    const auto onSurface = [&](std::size_t i) { return std::abs(cuts[i].p.z - surface.height(cuts[i].p.x, cuts[i].p.y)) <= 0.003; };
    const auto straightOver = [&](std::size_t i, std::size_t j) {
        return j < cuts.size() && cuts[j].p.x == cuts[i].p.x && cuts[j].p.y == cuts[i].p.y && onSurface(j) &&
               cuts[i].p.z > cuts[j].p.z;
    };
    std::size_t climbs = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (onSurface(i)) continue;
        ++climbs;
        ASSERT_TRUE(straightOver(i, i + 1) || (i > 0 && straightOver(i, i - 1))) << cuts[i].p.string();
    }
    EXPECT_GT(climbs, 0u);
    // With 0.5 mm layers some feed moves stand above the surface.
    g.settings.restStepDown = 0.5;
    const Machining3D::RestResult layered = Machining3D::restMachining(g.relief, g.settings, before);
    EXPECT_TRUE(std::any_of(layered.moves.begin(), layered.moves.end(), [&](const Move& m) {
        return !m.rapid && m.p.z > surface.height(m.p.x, m.p.y) + 0.1;
    }));
    EXPECT_DOUBLE_EQ(layered.area, rest.area);
}

TEST(RestMachining, LayersStopAt200AboveTheTip) {
    Groove g;
    const std::vector<NCProgram> before = g.finished();
    const double deep = lowestZ(feeds(Machining3D::restMachining(g.relief, g.settings, before).moves));
    EXPECT_LE(deep, -1.45);
    // 1.45 mm of leftover in 0.005 mm layers would need 290: the 200th layer still stands 0.45 mm higher.
    g.settings.restStepDown = 0.005;
    const double capped = lowestZ(feeds(Machining3D::restMachining(g.relief, g.settings, before).moves));
    EXPECT_GT(capped, deep + 0.3);
}

TEST(RestMachining, HopsAndEntriesStayOutOfTheStock) {
    Groove g;
    g.settings.direction = "Y";
    std::vector<NCProgram> programs = g.finished();
    const Machining3D::RestResult rest = Machining3D::restMachining(g.relief, g.settings, programs);
    ASSERT_FALSE(rest.moves.empty());
    // Rows along Y: runs are joined low (rapids below the clearance height) and never through material.
    EXPECT_TRUE(std::any_of(rest.moves.begin(), rest.moves.end(), [](const Move& m) { return m.rapid && m.p.z < 4; }));
    programs.push_back(Machining3D::program("g", "r", rest.moves, 10, 1, true, 24000, 5, {}));
    const StockHeightmap map =
        StockSimulation::run(programs, 2.5, 0, 90, sampleRun(), 300'000, StockSimulation::Rect{0, 0, 10, 6});
    EXPECT_EQ(map.rapidsInMaterial, 0);
    EXPECT_NEAR(rest.moves.back().p.z, 5, 1e-12);
}

// Around the 5 mm block of the step the finishing ball leaves steep fillets: hops between runs there must
// clear them between their samples too.
TEST(RestMachining, HopsBesideASteepWallClearTheStock) {
    const Relief relief = Relief::fromMesh(MeshPlacement().apply(test::step()), 0.05);
    Machining3DSettings s;
    s.rest = true;
    s.restStepOver = 0.1;
    s.restStepDown = 0.5;
    const std::vector<NCProgram> programs = Machining3D::generate(relief, s, "schodek");
    ASSERT_EQ(programs.size(), 3u);
    const StockHeightmap map =
        StockSimulation::run(programs, 6, 0, 90, sampleRun(), 600'000, StockSimulation::Rect{0, 0, 30, 30});
    EXPECT_EQ(map.rapidsInMaterial, 0);
}

TEST(RestMachining, NothingLeftGivesNoMoves) {
    // A 0.5 mm ball already reached everything; the flat relief below the stock is cut by the finisher.
    Groove g;
    g.relief = grid(60, 60, 0.1, [](double, double) { return -1.0; });
    g.settings.finishDiameter = 1.5;
    const Machining3D::RestResult rest = Machining3D::restMachining(g.relief, g.settings, g.finished());
    EXPECT_TRUE(rest.moves.empty());
    EXPECT_EQ(rest.area, 0);
}

}  // namespace
}  // namespace qv
