// The optimised sweep (row spans, nearest-stamp sweeps, skipped repeats, parallel tiles) against a
// literal cell-by-cell stamping of the same programs: heights must agree bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <numbers>
#include <random>

#include "nc/StockHeightmap.h"

namespace qv {
namespace {

// Checks the heightmap's cutting routine against a deliberately simple reference that visits each
// cell under the tool at each sampled position. The reference walks the moves, stamps the tool
// shape for feeds and probes the surrounding heights for rapids, updating the same heights and
// counters as the real routine. Seeded random programs go through both for several tool shapes,
// then through the real routine alone with different thread counts. A last test compares hashes of
// the heights from larger regular loads with recorded values.
double refMaxAround(const StockHeightmap& m, double x, double y, double r) {
    const auto ix0 = static_cast<std::int64_t>(std::floor((x - r - m.minX) / m.cell));
    const auto ix1 = static_cast<std::int64_t>(std::floor((x + r - m.minX) / m.cell));
    const auto iy0 = static_cast<std::int64_t>(std::floor((y - r - m.minY) / m.cell));
    const auto iy1 = static_cast<std::int64_t>(std::floor((y + r - m.minY) / m.cell));
    double best = -HUGE_VAL;
    for (std::int64_t iy = iy0; iy <= iy1; ++iy)
        for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
            const double dx = m.minX + m.cell * (ix + 0.5) - x, dy = m.minY + m.cell * (iy + 0.5) - y;
            if (!(dx * dx + dy * dy <= (r + m.cell) * (r + m.cell))) continue;
            const bool inside = ix >= 0 && ix < m.nx && iy >= 0 && iy < m.ny;
            best = std::max(best, inside ? m.height(ix, iy) : m.top);
        }
    return best;
}

void refStamp(StockHeightmap& m, double x, double y, double z, const StockSimTool& tool) {
    const double r = tool.diameter * 0.5;
    // The negated comparisons also turn away NaN, and a tool tip at or above the stock top removes
    // nothing.
    if (!(r > 0) || !(z < m.top)) return;
    // This is recorded before the range is clipped to the grid, so a stamp beside the stock still
    // counts towards the depth below the bottom.
    if (z < m.bottom) m.spoilboardDepth = std::max(m.spoilboardDepth, m.bottom - z);
    // Clipping keeps the indices inside the grid. A stamp wholly outside leaves a first index
    // above the last, and the loops do not run.
    const std::int64_t ix0 = std::max<std::int64_t>(std::floor((x - r - m.minX) / m.cell), 0);
    const std::int64_t ix1 = std::min<std::int64_t>(std::floor((x + r - m.minX) / m.cell), m.nx - 1);
    const std::int64_t iy0 = std::max<std::int64_t>(std::floor((y - r - m.minY) / m.cell), 0);
    const std::int64_t iy1 = std::min<std::int64_t>(std::floor((y + r - m.minY) / m.cell), m.ny - 1);
    double k = 0;
    // The angle is the full tip angle in degrees, so π/360 both halves it and converts it to
    // radians. A 60° cutter gives 1 / tan 30° ≈ 1.732, so its flank is 1.732 mm above the tip at 1
    // mm from the axis. The clamp keeps the tangent finite and positive; 200° is treated as 179°.
    if (tool.vAngle) k = 1 / std::tan(std::clamp(*tool.vAngle, 1.0, 179.0) * std::numbers::pi / 360);
    for (std::int64_t iy = iy0; iy <= iy1; ++iy)
        for (std::int64_t ix = ix0; ix <= ix1; ++ix) {
            const double cx = m.minX + m.cell * (ix + 0.5), cy = m.minY + m.cell * (iy + 0.5);
            const double d2 = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (!(d2 <= r * r)) continue;
            double t = z;
            if (tool.vAngle) {
                t = z + std::sqrt(d2) * k;
                if (!(t < m.top)) continue;
            } else if (tool.ball) {
                // The lower surface of the ball: with r = 3 it is z on the axis and z + 3 at the
                // rim.
                t = z + r - std::sqrt(std::max(r * r - d2, 0.0));
                if (!(t < m.top)) continue;
            }
            // The height is rounded to float before it is compared, because cells hold floats and
            // the results must match bit for bit. The cut never goes below the stock bottom.
            const float v = std::max(static_cast<float>(m.bottom), static_cast<float>(t));
            float& cell = m.h[iy * m.nx + ix];
            if (v < cell) cell = v;
        }
}

// The last step returns b itself, since a + (b - a) can differ from b in the final bits.
V lerp(const V& a, const V& b, std::int64_t j, std::int64_t n) {
    if (j == n) return b;
    const double t = static_cast<double>(j) / static_cast<double>(n);
    return V(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// The first move only supplies the starting position, so a list with fewer than two moves changes
// nothing. Material is removed by feeds alone; rapids are just tested against the heights left so
// far, which makes the order of moves matter.
void refCut(StockHeightmap& m, const std::vector<Move>& moves, const StockSimTool& tool) {
    if (moves.size() < 2) return;
    V prev = moves[0].p;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const V cur = moves[i].p;
        const double length = std::hypot(cur.x - prev.x, cur.y - prev.y);
        if (moves[i].rapid) {
            bool hit = false;
            if (length > 0.000001 && std::min(prev.z, cur.z) < m.top - 0.000001) {
                // Samples are one cell apart, but not closer than 0.05 mm, and the loop ends at
                // the first hit because a rapid counts once at most.
                const auto n = static_cast<std::int64_t>(std::max(std::ceil(length / std::max(m.cell, 0.05)), 1.0));
                for (std::int64_t j = 0; j <= n && !hit; ++j) {
                    const V p = lerp(prev, cur, j, n);
                    hit = p.z < refMaxAround(m, p.x, p.y, tool.diameter * 0.5) - 0.000001;
                }
            }
            // A straight descent has no sideways length and skips the sampling above, so the end
            // point of any descending rapid is tested against the surface here.
            if (cur.z < prev.z - 0.000000001 && cur.z < m.top - 0.000001 && cur.z < m.surface(cur.x, cur.y) - 0.000001)
                hit = true;
            if (hit) ++m.rapidsInMaterial;
        } else if (std::min(prev.z, cur.z) < m.top) {
            // The move counts by its height alone, even if its stamps lower no cell.
            ++m.cuttingMoves;
            // Stamps are at most half a cell apart: 1 mm with 0.1 mm cells gives n = 20, so 21
            // stamps. A plunge has length 0 and is still stamped at both ends.
            const auto n = static_cast<std::int64_t>(std::max(std::ceil(length / (m.cell * 0.5)), 1.0));
            for (std::int64_t j = 0; j <= n; ++j) {
                const V p = lerp(prev, cur, j, n);
                refStamp(m, p.x, p.y, p.z, tool);
            }
        }
        prev = cur;
    }
}

// A program mixing what real ones do: long level passes, ramps, plunges, short 3D moves along a
// surface, spring passes, rapids above and through the stock, moves that leave the grid.
std::vector<Move> randomProgram(std::mt19937& rng, int count) {
    // Positions run past the 30 by 25 stock on every side, and depths reach from above its top at
    // 0 to below its bottom at -5.
    std::uniform_real_distribution<double> pos(-6, 36), depth(-7, 1), unit(0, 1);
    std::vector<Move> moves;
    V p(10, 10, 5);
    moves.push_back(Move{p, true, std::nullopt, std::nullopt});
    // The count is a minimum, because repeats add 30 moves and surface runs 60 without checking it
    // again.
    while (static_cast<int>(moves.size()) < count) {
        const double kind = unit(rng);
        if (kind < 0.15) {  // level pass
            p = V(pos(rng), pos(rng), p.z);
            moves.push_back(Move{p, false, std::nullopt, std::nullopt});
        } else if (kind < 0.3) {  // ramp
            p = V(pos(rng), pos(rng), depth(rng));
            moves.push_back(Move{p, false, std::nullopt, std::nullopt});
        } else if (kind < 0.4) {  // plunge
            p.z = depth(rng);
            moves.push_back(Move{p, false, std::nullopt, std::nullopt});
        } else if (kind < 0.45 && moves.size() > 30) {  // a spring pass: the last moves again
            // The size check above keeps this index from wrapping. The position is then taken from
            // the last copy, so the next move continues from there.
            const std::size_t from = moves.size() - 30;
            for (std::size_t k = from; k < from + 30; ++k) moves.push_back(moves[k]);
            p = moves.back().p;
        } else if (kind < 0.5) {  // rapid, low or high
            p = V(pos(rng), pos(rng), unit(rng) < 0.5 ? depth(rng) : 3.0);
            moves.push_back(Move{p, true, std::nullopt, std::nullopt});
        } else {  // a run of short moves over a wavy surface
            const double dirX = unit(rng) < 0.5 ? 1 : 0;
            for (int k = 0; k < 60; ++k) {
                p.x += dirX * 0.07;
                p.y += (1 - dirX) * 0.07;
                // Z stays between -3.5 and -0.5, within the stock thickness, while each step
                // advances 0.07 mm along X or Y.
                p.z = -2 + std::sin(p.x * 0.7) * std::cos(p.y * 0.5) * 1.5;
                moves.push_back(Move{p, false, std::nullopt, std::nullopt});
            }
        }
    }
    return moves;
}

TEST(StockCutOracle, OptimisedSweepMatchesLiteralStamping) {
    const StockSimTool tools[] = {StockSimTool(6, std::nullopt, true), StockSimTool(3), StockSimTool(4, 60.0),
                                  StockSimTool(10, 90.0), StockSimTool(0.08), StockSimTool(2, std::nullopt, true),
                                  StockSimTool(5, 200.0)};
    // One generator serves all the tools, so each gets a different program, yet the fixed seed
    // repeats them on every run.
    std::mt19937 rng(12345);
    int toolIndex = 0;
    for (const StockSimTool& tool : tools) {
        SCOPED_TRACE("tool " + std::to_string(toolIndex++));
        const std::vector<Move> moves = randomProgram(rng, 2500);
        StockHeightmap fast(0, 0, 30, 25, 0, -5, 60000);
        // The copy is taken before any cutting, so both maps start with identical cells and
        // counters.
        StockHeightmap slow = fast;
        fast.cut(moves, tool);
        refCut(slow, moves, tool);
        ASSERT_EQ(fast.h, slow.h);
        EXPECT_EQ(fast.cuttingMoves, slow.cuttingMoves);
        EXPECT_EQ(fast.rapidsInMaterial, slow.rapidsInMaterial);
        EXPECT_NEAR(fast.spoilboardDepth, slow.spoilboardDepth, 1e-12);
        // These two checks make sure the program really cut and really hit material with rapids;
        // otherwise two idle maps would agree.
        EXPECT_GT(fast.cuttingMoves, 0);
        EXPECT_GT(fast.rapidsInMaterial, 0);
    }
}

// Each thread count splits the rows its own way; heights and counters stay those of one thread.
TEST(StockCutOracle, ResultDoesNotDependOnThreadCount) {
    std::mt19937 rng(777);
    const std::vector<Move> moves = randomProgram(rng, 20000);
    for (const StockSimTool& tool : {StockSimTool(6, std::nullopt, true), StockSimTool(3), StockSimTool(4, 60.0)}) {
        StockHeightmap one(0, 0, 30, 25, 0, -5, 200000);
        // The single-threaded result is the reference, and here even the spoilboard depth must be
        // exactly equal.
        one.cut(moves, tool, RunControl::limitedTo(1));
        for (unsigned threads : {2u, 3u, 4u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, tool " + std::to_string(tool.diameter));
            StockHeightmap many(0, 0, 30, 25, 0, -5, 200000);
            many.cut(moves, tool, RunControl::limitedTo(threads));
            EXPECT_EQ(one.h, many.h);
            EXPECT_EQ(one.rapidsInMaterial, many.rapidsInMaterial);
            EXPECT_EQ(one.cuttingMoves, many.cuttingMoves);
            EXPECT_EQ(one.spoilboardDepth, many.spoilboardDepth);
        }
    }
}

// The benchmark's loads, smaller: a zig-zag finishing raster of 0.1 mm moves over a relief with a 6 mm
// ball, level roughing passes with a flat end mill and a V cutter along the same raster. The heights,
// with one thread and with two, are the ones recorded before the sweep was parallelised by rows.
TEST(StockCutOracle, BenchmarkLoadsKeepTheirRecordedHeights) {
    // The two waves add up to at most 2.3, so the relief stays between -6.3 and -1.7, inside the
    // stock from 0 to -10.
    auto relief = [](double x, double y) { return -4 + 1.5 * std::sin(x / 7) * std::cos(y / 9) + 0.8 * std::sin((x + y) / 3); };
    std::vector<Move> finishing = {Move{V(0, 0, 5), true, std::nullopt, std::nullopt}};
    for (int row = 0; row < 100; ++row)
        for (int s = 0; s <= 500; ++s) {
            // Odd rows run backwards, so the link between rows is a short 0.3 mm feed in Y instead
            // of a return across the stock.
            const double x = (row % 2 == 0 ? s : 500 - s) * 0.1, y = row * 0.3;
            finishing.push_back(Move{V(x, y, relief(x, y)), false, std::nullopt, std::nullopt});
        }
    std::vector<Move> roughing;
    for (int layer = 1; layer <= 3; ++layer) {
        const double z = -2.0 * layer;
        roughing.push_back(Move{V(0, 0, 5), true, std::nullopt, std::nullopt});
        roughing.push_back(Move{V(0, 0, z), false, std::nullopt, std::nullopt});
        for (int row = 0; row * 3.0 <= 30; ++row) {
            // Eleven rows, from y = 0 to 30, alternate direction: even ones run from x = 0 to 50,
            // odd ones from 50 to 0.
            const double y = row * 3.0, x0 = row % 2 == 0 ? 0 : 50, x1 = 50 - x0;
            roughing.push_back(Move{V(x0, y, z), false, std::nullopt, std::nullopt});
            roughing.push_back(Move{V(x1, y, z), false, std::nullopt, std::nullopt});
        }
    }
    struct Case {
        const char* what;
        const std::vector<Move>* moves;
        StockSimTool tool;
        std::uint64_t hash;
    } cases[] = {
        {"ball finishing", &finishing, StockSimTool(6, std::nullopt, true), 0x555f41a4526b0b03ull},
        {"flat roughing", &roughing, StockSimTool(6), 0x46533a71ee0ff185ull},
        {"V finishing", &finishing, StockSimTool(4, 60.0), 0xcb68af5a93ae51b7ull},
    };
    for (const Case& c : cases) {
        std::uint64_t hashes[2] = {0, 0};
        for (unsigned threads : {1u, 2u}) {
            StockHeightmap map(0, 0, 50, 30, 0, -10, 60000);
            map.cut(*c.moves, c.tool, RunControl::limitedTo(threads));
            // An FNV-1a hash over the raw bytes of the heights, so a change in a single bit of one
            // cell shows up. It depends on the order of the cells and on how floats are laid out
            // in memory.
            std::uint64_t h = 14695981039346656037ull;
            for (const unsigned char byte : std::string_view(reinterpret_cast<const char*>(map.h.data()),
                                                             map.h.size() * sizeof(float)))
                h = (h ^ byte) * 1099511628211ull;
            hashes[threads - 1] = h;
        }
        EXPECT_EQ(hashes[0], c.hash) << c.what << std::hex << " 0x" << hashes[0];
        // Comparing the two runs with each other separates a threading difference from a change of
        // the heights themselves.
        EXPECT_EQ(hashes[1], hashes[0]) << c.what;
    }
}

}  // namespace
}  // namespace qv
