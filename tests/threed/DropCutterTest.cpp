// Drop-cutter tip heights over small reliefs, grid lines and the parallel height field.
#include "threed/DropCutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::field;
using Machining3D::gridLine;
using Machining3D::passLine;
using Machining3D::passLineCount;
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

// Rows exactly the step apart from the first cell centre, the last centre closing the line.
TEST(DropCutter, PassLines) {
    EXPECT_EQ(passLine(0, 10, 1, 3), (std::vector<double>{0.5, 3.5, 6.5, 9.5}));
    EXPECT_EQ(passLine(0, 10, 1, 4), (std::vector<double>{0.5, 4.5, 8.5, 9.5}));
    EXPECT_EQ(passLine(2, 1, 0.5, 7), (std::vector<double>{2.25}));
    const std::vector<double> between = passLine(0, 4, 0.5, 0.3);  // centres 0.25 ... 1.75
    ASSERT_EQ(between.size(), 6u);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(between[k], 0.25 + 0.3 * static_cast<double>(k), 1e-12);
    EXPECT_EQ(between.back(), 1.75);
    for (const auto& [cells, cell, step] : {std::tuple{4, 0.5, 0.3}, {10, 1.0, 3.0}, {400, 0.25, 0.003}, {1, 0.5, 7.0}})
        EXPECT_EQ(passLineCount(cells, cell, step), static_cast<double>(passLine(0, cells, cell, step).size()));
}

// Between cell centres the tool is lowered twice and the higher tip kept: onto every cell centre within
// the grown radius of the axis, measured from the axis, and onto the grid read bilinearly at the centred
// footprint's points moved with the axis; against a plain search over the whole grid, away from its
// edges. On a centre the same as height; the field of a row or a column between centres the same numbers.
TEST(DropCutter, HeightBetweenCellCentres) {
    const double cell = 0.25;
    const Relief wave = grid(40, 30, cell, [](double x, double y) { return -1 - std::sin(2 * x) * std::cos(y); });
    const auto bilinear = [&](double x, double y) {
        const double fx = x / cell - 0.5, fy = y / cell - 0.5;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double u = fx - x0, v = fy - y0;
        return (1 - v) * ((1 - u) * wave.at(x0, y0) + u * wave.at(x0 + 1, y0)) +
               v * ((1 - u) * wave.at(x0, y0 + 1) + u * wave.at(x0 + 1, y0 + 1));
    };
    for (const auto& [ball, allowance] : {std::pair{true, 0.0}, {false, 0.0}, {true, 0.2}, {false, 0.3}}) {
        const Tool3D tool{1.5, ball};
        const DropCutter cutter(wave, tool, allowance, false);
        const double r = tool.diameter / 2, R = r + allowance;
        const auto lift = [&, ball = ball, allowance = allowance](double rho) { return ball ? std::sqrt(R * R - rho * rho) - r : allowance; };
        const auto plain = [&](double x, double y) {
            double best = -HUGE_VAL;
            for (int iy = 0; iy < wave.ny; ++iy)
                for (int ix = 0; ix < wave.nx; ++ix) {
                    const double rho = std::hypot(x - (ix + 0.5) * cell, y - (iy + 0.5) * cell);
                    if (rho <= R + 1e-9) best = std::max(best, wave.at(ix, iy) + lift(rho));
                }
            const int n = static_cast<int>(std::ceil(R / cell));
            for (int dy = -n; dy <= n; ++dy)
                for (int dx = -n; dx <= n; ++dx) {
                    const double rho = cell * std::hypot(dx, dy);
                    if (rho <= R + 1e-9) best = std::max(best, bilinear(x + dx * cell, y + dy * cell) + lift(rho));
                }
            return best;
        };
        for (const auto& [x, y] : {std::pair{3.3, 2.55}, {4.01, 4.2}, {2.125, 1.99}, {6.7, 5.43}, {5.0, 3.0}})
            EXPECT_NEAR(cutter.heightAt(x, y), plain(x, y), 1e-5) << x << ", " << y << " ball " << ball;
        EXPECT_EQ(cutter.heightAt(3.375, 2.625), cutter.height(3.375, 2.625));
        const std::vector<double> along = gridLine(0, 40, cell, 0);
        const auto rows = Machining3D::field(cutter, {2.55, 4.2}, along, true);
        const auto columns = Machining3D::field(cutter, {3.3, 6.7}, gridLine(0, 30, cell, 0), false);
        for (const std::size_t k : {7, 14, 21, 28}) {
            EXPECT_NEAR(rows[0][k], plain(along[k], 2.55), 1e-5) << along[k];
            EXPECT_NEAR(rows[1][k], plain(along[k], 4.2), 1e-5) << along[k];
        }
        for (const std::size_t k : {5, 10, 15, 20}) EXPECT_NEAR(columns[1][k], plain(6.7, (k + 0.5) * cell), 1e-5) << k;
    }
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
