// Drop-cutter tip heights over small reliefs, grid lines and the parallel height field.
#include "threed/DropCutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::field;
using Machining3D::gridLine;
using test::grid;

// Z 0 for x < 10, −5 beyond, over 20 × 4 cells of 1 mm.
Relief step() {
    return grid(20, 4, 1, [](double x, double) { return x < 10 ? 0.0 : -5.0; });
}

TEST(DropCutter, FlatToolRestsOnTheHigherLevelWithinItsReach) {
    // Higher cells end at centre 9.5; a 4 mm flat tool (r 2) reaches it from centres up to 11.5.
    const DropCutter plain(step(), Tool3D{4, false}, 0, false);
    EXPECT_EQ(plain.height(11.5, 2), 0);
    EXPECT_EQ(plain.height(12.5, 2), -5);
    // With 1 mm allowance the reach is 3 mm and the tip sits 1 mm above the ground it rests on.
    const DropCutter grown(step(), Tool3D{4, false}, 1, false);
    EXPECT_EQ(grown.height(12.5, 2), 1);
    EXPECT_EQ(grown.height(13.5, 2), -4);
    const DropCutter negative(step(), Tool3D{4, false}, -3, false);
    EXPECT_EQ(negative.height(12.5, 2), -5);
}

TEST(DropCutter, GroundOutsideTheGrid) {
    const Relief low = grid(10, 10, 1, [](double, double) { return -3.0; });
    const DropCutter inside(low, Tool3D{4, false}, 0, true);
    EXPECT_EQ(inside.height(0.5, 5), 0);   // footprint past the left edge rests on the stock top
    EXPECT_EQ(inside.height(5.5, 5), -3);  // fully inside
    EXPECT_EQ(inside.height(-50, -50), 0);
    const DropCutter outside(low, Tool3D{4, false}, 0.5, false);
    EXPECT_EQ(outside.height(0.5, 5), -2.5);
    EXPECT_EQ(outside.height(-50, 5), -2.5);  // nothing under the tool: lowest height + allowance
    EXPECT_EQ(DropCutter(Relief{}, Tool3D{3, true}, 0.25, false).height(1, 1), 0.25);
}

TEST(DropCutter, BallOverADome) {
    // A sphere of radius 10 whose top is at Z 0, on a floor at −10; cells of 0.1 mm.
    const Relief dome = grid(400, 400, 0.1, [](double x, double y) {
        const double d2 = (x - 20.05) * (x - 20.05) + (y - 20.05) * (y - 20.05);
        return d2 < 100 ? std::sqrt(100 - d2) - 10 : -10.0;
    });
    const DropCutter ball(dome, Tool3D{4, true}, 0, false);
    EXPECT_NEAR(ball.height(20.05, 20.05), 0, 0.01);
    EXPECT_NEAR(ball.height(26.05, 20.05), std::sqrt(108.0) - 12, 0.04);
    EXPECT_EQ(ball.height(2, 2), -10);
    for (double x = 12.3; x < 30; x += 1.37)
        EXPECT_GE(ball.heightConservative(x, 21.11), ball.height(x, 21.11)) << x;
}

// The tip height straight from the kernel entries, one by one, as the pruned row spans must give it.
double plainHeight(const DropCutter& cutter, double x, double y) {
    const Relief& r = cutter.relief();
    const long ix = std::lround((x - r.minX) / r.cell - 0.5), iy = std::lround((y - r.minY) / r.cell - 0.5);
    float h = -INFINITY;
    for (const auto& e : cutter.kernel()) {
        const long c = ix + e.dx, row = iy + e.dy;
        float ground = -INFINITY;
        if (c >= 0 && c < r.nx && row >= 0 && row < r.ny) ground = r.at(static_cast<int>(c), static_cast<int>(row));
        else if (cutter.stayInside()) ground = 0;
        h = std::max(h, ground + e.h);
    }
    return std::isfinite(h) ? h : r.lowest() + std::max(cutter.allowance(), 0.0);
}

TEST(DropCutter, PrunedSpansEqualTheEntryByEntryHeight) {
    // Rough ground with sharp peaks, 37 × 29 cells, so blocks are partly covered and the last one short.
    const Relief rough = grid(37, 29, 0.2, [](double x, double y) {
        const double peak = std::fmod(x * 7.3 + y * 3.1, 1.0) < 0.08 ? 1.5 : 0.0;
        return -2 - std::sin(x * 2.1) * std::cos(y * 1.3) + peak;
    });
    for (const Tool3D tool : {Tool3D{3, true}, Tool3D{2.2, false}, Tool3D{0, true}, Tool3D{10, false}, Tool3D{9, true}})
        for (const bool inside : {false, true})
            for (const double allowance : {0.0, 0.35}) {
                const DropCutter cutter(rough, tool, allowance, inside);
                for (double y = -1.9; y < 8; y += 0.53)
                    for (double x = -1.7; x < 9.5; x += 0.31)
                        ASSERT_EQ(cutter.height(x, y), plainHeight(cutter, x, y))
                            << tool.diameter << " " << inside << " " << allowance << " at " << x << ", " << y;
            }
}

// Whole rows of cells against the point kernel, exactly: random ground (with plateaus, so that ties are
// common) for flat and ball tools, grown or not, with and without stock outside the grid, on rows and
// runs of cells reaching beyond the grid on every side.
TEST(DropCutter, RowsOfCellsEqualThePointHeights) {
    std::mt19937 random(46);
    for (int trial = 0; trial < 12; ++trial) {
        const int nx = std::uniform_int_distribution<int>(1, 70)(random);
        const int ny = std::uniform_int_distribution<int>(1, 30)(random);
        Relief relief;
        relief.minX = -3.1;
        relief.minY = 1.7;
        relief.cell = 0.1;
        relief.nx = nx;
        relief.ny = ny;
        std::uniform_real_distribution<float> depth(-4, 0);
        for (int i = 0; i < nx * ny; ++i) relief.z.push_back(trial % 3 == 0 ? std::round(depth(random)) : depth(random));
        for (const Tool3D tool : {Tool3D{6, false}, Tool3D{3, true}, Tool3D{0.25, false}, Tool3D{1.3, true}, Tool3D{0, true}})
            for (const bool inside : {false, true})
                for (const double allowance : {0.0, 0.15}) {
                    const DropCutter cutter(relief, tool, allowance, inside);
                    const std::int64_t reach = static_cast<std::int64_t>(tool.diameter / 2 / relief.cell) + 3;
                    std::vector<double> row(static_cast<size_t>(nx + 2 * reach));
                    for (std::int64_t iy = -reach; iy < ny + reach; ++iy) {
                        cutter.heightsAlongRow(-reach, iy, row);
                        for (size_t k = 0; k < row.size(); ++k)
                            ASSERT_EQ(row[k], cutter.heightAtCell(static_cast<std::int64_t>(k) - reach, iy))
                                << trial << " " << tool.diameter << " " << tool.ball << " " << inside << " "
                                << allowance << " at " << k << ", " << iy;
                    }
                }
    }
    // The field samples every cell of a row through the same path.
    const Relief wave = grid(50, 20, 0.1, [](double x, double y) { return -1 - std::sin(7 * x) * std::cos(5 * y); });
    const DropCutter ball(wave, Tool3D{3, true}, 0, false);
    const auto rows = gridLine(0, 20, 0.1, 0), along = gridLine(0, 50, 0.1, 0);
    const auto heights = field(ball, rows, along, true);
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t k = 0; k < along.size(); ++k) ASSERT_EQ(heights[i][k], ball.height(along[k], rows[i]));
}

TEST(DropCutter, FlatGridGivesItsHeightEverywhere) {
    const Relief flat = grid(7, 5, 0.5, [](double, double) { return -1.25; });
    const DropCutter cutter(flat, Tool3D{3, false}, 0, false);
    ASSERT_FALSE(cutter.kernel().empty());
    for (const auto& entry : cutter.kernel()) EXPECT_EQ(entry.h, 0);
    for (double x : {0.0, 0.25, 1.7, 3.49, 3.5})
        for (double y : {0.0, 1.3, 2.5}) EXPECT_EQ(cutter.height(x, y), -1.25) << x << " " << y;
}

TEST(DropCutter, GridLines) {
    EXPECT_EQ(gridLine(0, 10, 1, 3), (std::vector<double>{0.5, 3.5, 6.5, 9.5}));
    EXPECT_EQ(gridLine(0, 10, 1, 4), (std::vector<double>{0.5, 4.5, 8.5, 9.5}));
    EXPECT_EQ(gridLine(0, 10, 1, 0).size(), 10u);
    EXPECT_EQ(gridLine(2, 1, 0.5, 7), (std::vector<double>{2.25}));
    const auto wide = gridLine(0, 100000, 1, 0, 40000);
    ASSERT_GE(wide.size(), 2u);
    EXPECT_GE(wide[1] - wide[0], 3);
    EXPECT_EQ(wide.back(), 99999.5);
}

TEST(DropCutter, FieldMatchesPointHeightsAndHonoursCancel) {
    const Relief wave = grid(60, 40, 0.25, [](double x, double y) { return -1 - std::sin(x) * std::cos(y); });
    const DropCutter cutter(wave, Tool3D{2, true}, 0.1, true);
    const auto rows = gridLine(0, 40, 0.25, 0.5);
    const auto along = gridLine(0, 60, 0.25, 0.3);
    const auto byX = field(cutter, rows, along, true);
    const auto byY = field(cutter, along, rows, false);
    ASSERT_EQ(byX.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(byX[i].size(), along.size());
        for (size_t k = 0; k < along.size(); ++k) {
            EXPECT_EQ(byX[i][k], cutter.height(along[k], rows[i]));
            EXPECT_EQ(byY[k][i], byX[i][k]);
        }
    }
    std::atomic<bool> stop{true};
    const auto cancelled = field(cutter, rows, along, true, [&stop] { return stop.load(); });
    ASSERT_EQ(cancelled.size(), rows.size());
    for (const auto& row : cancelled) EXPECT_TRUE(row.empty());
    // Asked once per row: the rows that find it true stay empty, the others are whole.
    std::atomic<int> calls{0};
    const auto partly = field(cutter, rows, along, true, [&calls] { return ++calls > 5; });
    EXPECT_EQ(calls.load(), static_cast<int>(rows.size()));
    size_t whole = 0;
    for (const auto& row : partly) {
        EXPECT_TRUE(row.empty() || row.size() == along.size());
        whole += !row.empty();
    }
    EXPECT_EQ(whole, 5u);
}

}  // namespace
}  // namespace qv
