// Stock height map: creation, stamping, sweeping, the rapid test and the neighbourhood maximum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

#include "TestSupport.h"
#include "nc/StockHeightmap.h"
#include "cam/MoveTestSupport.h"

namespace qv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using test::feed;
using test::rapid;

std::string creationError(double minX, double minY, double maxX, double maxY, double top, double bottom,
                          std::int64_t maxCells) {
    return test::thrownMessage([&] { StockHeightmap(minX, minY, maxX, maxY, top, bottom, maxCells); });
}

// Volume removed below top, mm^3.
double removedVolume(const StockHeightmap& m) {
    double sum = 0;
    for (float v : m.h) sum += m.top - v;
    return sum * m.cell * m.cell;
}

TEST(StockHeightmap, CreationAimsAtTheCellBudget) {
    StockHeightmap m(0, 0, 10, 10, 0, -3, 5000);
    EXPECT_NEAR(m.cell, std::sqrt(0.02), 1e-12);
    EXPECT_EQ(m.nx, 71);
    EXPECT_EQ(m.ny, 71);
    ASSERT_EQ(m.h.size(), 5041u);
    for (float v : m.h) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(m.spoilboardDepth, 0);
    EXPECT_EQ(m.rapidsInMaterial, 0);
    EXPECT_EQ(m.cuttingMoves, 0);
    EXPECT_EQ(m.throughCells(), 0);

    // Never below 0.05 mm cells, never fewer than two cells a side.
    StockHeightmap tiny(0, 0, 0.1, 0.01, 0, -1, 400000);
    EXPECT_EQ(tiny.cell, 0.05);
    EXPECT_EQ(tiny.nx, 2);
    EXPECT_EQ(tiny.ny, 2);
}

TEST(StockHeightmap, CreationRefusals) {
    const std::string bad = "Nieprawidłowe wymiary materiału.", big(simulationAreaMessage);
    // The cell follows 1000 cells (32 x 32 = 1024), more than twice the 100 asked for.
    EXPECT_EQ(creationError(0, 0, 10, 10, 0, -3, 100), big);
    // A long thin strip: the ceilings and the two-cell minimum exceed the budget.
    EXPECT_EQ(creationError(0, 0, 100000, 0.01, 0, -3, 1000), big);
    EXPECT_EQ(creationError(-1e308, 0, 1e308, 10, 0, -3, 1000), big);
    EXPECT_EQ(creationError(0, 0, 10, 10, 0, -3, 0), big);
    EXPECT_EQ(creationError(5, 0, 5, 10, 0, -3, 5000), bad);
    EXPECT_EQ(creationError(0, 0, 10, 10, 0, 0, 5000), bad);
    EXPECT_EQ(creationError(0, 0, -1, 10, 0, -3, 5000), bad);
    EXPECT_EQ(creationError(kNaN, 0, 10, 10, 0, -3, 5000), bad);
    EXPECT_EQ(creationError(0, 0, 10, 10, kNaN, -3, 5000), bad);
    EXPECT_EQ(creationError(0, 0, std::numeric_limits<double>::infinity(), 10, 0, -3, 5000), bad);
}

TEST(StockHeightmap, SlotDepthThroughCutAndSpoilboard) {
    const StockSimTool flat(4);
    StockHeightmap slot(0, 0, 30, 20, 0, -5, 20000);
    slot.cut({rapid(5, 10, 5), feed(5, 10, -2), feed(25, 10, -2), rapid(25, 10, 5)}, flat);
    EXPECT_NEAR(slot.surface(15, 10), -2, 1e-6);
    EXPECT_NEAR(slot.surface(15, 15), 0, 1e-6);
    EXPECT_EQ(slot.throughCells(), 0);
    EXPECT_EQ(slot.spoilboardDepth, 0);
    EXPECT_EQ(slot.cuttingMoves, 2);
    EXPECT_EQ(slot.rapidsInMaterial, 0);  // the retract goes straight up out of the slot

    StockHeightmap deep(0, 0, 30, 20, 0, -5, 20000);
    deep.cut({rapid(5, 10, 5), feed(5, 10, -6), feed(25, 10, -6), rapid(25, 10, 5)}, flat);
    EXPECT_NEAR(deep.surface(15, 10), -5, 1e-6);
    EXPECT_GE(deep.throughCells(), 1);
    EXPECT_NEAR(deep.spoilboardDepth, 1, 1e-12);
    EXPECT_EQ(deep.rapidsInMaterial, 0);
    for (float v : deep.h) ASSERT_GE(v, -5.0f);
}

TEST(StockHeightmap, RapidThroughMaterialCountsOnceAndNeverCuts) {
    StockHeightmap m(0, 0, 10, 10, 0, -3, 5000);
    m.cut({rapid(1, 1, -1), rapid(8, 8, -1)}, StockSimTool(2));
    EXPECT_EQ(m.rapidsInMaterial, 1);
    for (float v : m.h) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(m.surface(-4, 5), 0);

    // A rapid that descends into material, one above the stock and a retract: only the first counts.
    StockHeightmap n(0, 0, 10, 10, 0, -3, 5000);
    n.cut({rapid(5, 5, 2), rapid(5, 5, -1), rapid(5, 5, 3), rapid(9, 9, 3)}, StockSimTool(2));
    EXPECT_EQ(n.rapidsInMaterial, 1);

    // Rapids inside a cleared pocket pass freely; one that clips the wall is caught.
    StockHeightmap p(0, 0, 30, 30, 0, -5, 20000);
    p.cut({rapid(10, 15, 1), feed(10, 15, -2), feed(20, 15, -2), feed(20, 16.5, -2), feed(10, 16.5, -2),
           feed(13, 15.75, -2), rapid(17, 15.75, -2), rapid(17, 15.75, 1), rapid(14, 15.75, -1.5)},
          StockSimTool(6));
    EXPECT_EQ(p.rapidsInMaterial, 0);
    // 3 mm from the pocket wall is within the tool radius plus one cell: both rapids count.
    p.cut({rapid(13, 15, -1), rapid(17, 15, -1), rapid(17, 22, -1)}, StockSimTool(6));
    EXPECT_EQ(p.rapidsInMaterial, 2);
}

TEST(StockHeightmap, VGrooveDepthAndFlanks) {
    StockHeightmap m(0, 0, 20, 10, 0, -3, 40000);
    m.cut({rapid(2, 5, 1), feed(2, 5, -1), feed(18, 5, -1), rapid(18, 5, 1)}, StockSimTool(6, 90.0));
    EXPECT_NEAR(m.surface(10, 5), -1, 0.2);
    EXPECT_GT(m.surface(10, 5.6), m.surface(10, 5) + 0.3);
    EXPECT_GT(m.surface(10, 4.4), m.surface(10, 5) + 0.3);
    EXPECT_NEAR(m.surface(10, 5.6), -0.4, m.cell);  // a 90 degree flank rises 1 mm per mm
}

TEST(StockHeightmap, StampsThatTouchNothing) {
    StockHeightmap m(0, 0, 10, 10, 0, -3, 5000);
    const StockHeightmap fresh = m;
    m.stamp(5, 5, 0, StockSimTool(4));  // tip exactly at top
    m.stamp(5, 5, -9, StockSimTool(0));
    m.stamp(5, 5, -9, StockSimTool(kNaN));
    m.stamp(kNaN, 5, -9, StockSimTool(4));
    m.stamp(5, 5, kNaN, StockSimTool(4));
    m.cut({feed(5, 5, -2)}, StockSimTool(4));                      // a single move
    m.cut({feed(1, 1, 0.5), feed(9, 9, 0.1)}, StockSimTool(4));  // wholly above the stock
    EXPECT_EQ(m.h, fresh.h);
    EXPECT_EQ(m.spoilboardDepth, 0);
    EXPECT_EQ(m.cuttingMoves, 0);

    // A plunge below the bottom outside the grid still counts towards the spoilboard depth.
    m.stamp(50, 50, -4, StockSimTool(2));
    EXPECT_EQ(m.h, fresh.h);
    EXPECT_NEAR(m.spoilboardDepth, 1, 1e-12);
    // Far-off finite coordinates are clamped, never written out of the grid.
    m.stamp(1e300, -1e300, -1, StockSimTool(1e10));
    EXPECT_EQ(m.h.size(), fresh.h.size());
}

TEST(StockHeightmap, MovesWithNonFiniteOrAbsurdCoordinatesAreSkipped) {
    StockHeightmap m(0, 0, 10, 10, 0, -3, 5000);
    const double inf = std::numeric_limits<double>::infinity();
    m.cut({feed(kNaN, 0, 0), feed(2, 5, -1), feed(inf, 5, -1), feed(8, 5, -1), feed(5, kNaN, -1),
           feed(5, 1e12, -1), rapid(kNaN, kNaN, -10)},
          StockSimTool(2));
    EXPECT_EQ(m.cuttingMoves, 1);  // only (2,5,-1) -> (8,5,-1)
    EXPECT_NEAR(m.surface(5, 5), -1, 1e-6);
    EXPECT_EQ(m.surface(5, 8), 0);
    EXPECT_EQ(m.rapidsInMaterial, 0);
}

TEST(StockHeightmap, MaxAroundLooksAtCellsWithinReach) {
    StockHeightmap h(0, 0, 25, 25, 0, -3, 2500);  // 0.5 mm cells, 50 x 50
    ASSERT_EQ(h.cell, 0.5);
    ASSERT_EQ(h.nx, 50);
    h.h.assign(h.h.size(), -2.0f);
    auto set = [&](std::int64_t ix, std::int64_t iy, float v) { h.h[iy * h.nx + ix] = v; };
    // Point (5.25, 5.25) is the centre of cell (10, 10).
    EXPECT_EQ(h.maxAround(5.25, 5.25, 0), -2);
    set(10, 10, -1.5f);
    EXPECT_EQ(h.maxAround(5.25, 5.25, 0), -1.5);
    set(11, 10, -1.0f);
    EXPECT_EQ(h.maxAround(5.25, 5.25, 0), -1.5);  // radius 0: only the cell itself
    // Radius 1: the 5 x 5 block, less cells whose centres lie farther than 1.5 mm.
    EXPECT_EQ(h.maxAround(5.25, 5.25, 1), -1.0);
    set(12, 11, -0.5f);  // centre 1.118 mm away: counts
    EXPECT_EQ(h.maxAround(5.25, 5.25, 1), -0.5);
    set(12, 12, -0.25f);  // corner of the block, 1.414 mm: counts
    EXPECT_EQ(h.maxAround(5.25, 5.25, 1), -0.25);
    set(12, 12, -2.0f);
    set(13, 10, 0.0f);  // outside the 5 x 5 block
    EXPECT_EQ(h.maxAround(5.25, 5.25, 1), -0.5);
    // From (5, 5) the box is cells 8..12; the centre of cell (12, 12) is 1.77 mm away, beyond 1.5.
    set(13, 10, -2.0f);
    set(12, 12, 0.0f);
    EXPECT_EQ(h.maxAround(5.0, 5.0, 1), -0.5);
    set(12, 12, -2.0f);
    set(8, 8, 0.0f);  // 1.06 mm away
    EXPECT_EQ(h.maxAround(5.0, 5.0, 1), 0);
    set(8, 8, -2.0f);
    // Outside the grid the stock is at top.
    EXPECT_EQ(h.maxAround(-4, 5, 0), 0);
    EXPECT_EQ(h.maxAround(0.25, 5.25, 0.3), 0);  // the box reaches the cells left of the grid
    EXPECT_EQ(h.maxAround(0.75, 5.25, 0.1), -2);
    EXPECT_EQ(h.maxAround(kNaN, 5, 1), 0);
    EXPECT_EQ(h.maxAround(5.25, 5.25, std::numeric_limits<double>::infinity()), 0);
}

struct VolumeCase {
    const char* name;
    StockSimTool tool;
    double depth;
    double analytic;   // mm^3
    double perimeter;  // outline of the cut, mm
};

// Removed volume against the analytic value, within a band one cell wide around the outline.
TEST(StockHeightmap, RemovedVolumeMatchesAnalyticValue) {
    const double length = 20, d = 4, alpha = 60;
    const double tanHalf = std::tan(alpha * std::numbers::pi / 360);
    const double vDepth = 1.5, vHalf = vDepth * tanHalf;
    const VolumeCase cases[] = {
        {"flat slot", StockSimTool(d), 2, d * 2 * length + std::numbers::pi * d * d / 4 * 2,
         2 * length + std::numbers::pi * d},
        // The groove's prism plus the cone its two ends make together.
        {"V groove", StockSimTool(6, alpha), vDepth,
         vDepth * vDepth * tanHalf * length + std::numbers::pi * vHalf * vHalf * vDepth / 3,
         2 * length + 2 * std::numbers::pi * vHalf},
    };
    for (const VolumeCase& c : cases) {
        for (std::int64_t budget : {20000, 200000}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(budget));
            StockHeightmap m(0, 0, 40, 20, 0, -10, budget);
            m.cut({rapid(10, 10, 1), feed(10, 10, -c.depth), feed(10 + length, 10, -c.depth), rapid(30, 10, 1)},
                  c.tool);
            EXPECT_NEAR(removedVolume(m), c.analytic, c.perimeter * m.cell * c.depth);
        }
    }
    // A diagonal slot: the same volume whatever the direction.
    StockHeightmap m(0, 0, 40, 40, 0, -10, 200000);
    const double a = length / std::sqrt(2.0);
    m.cut({rapid(10, 10, 1), feed(10, 10, -2), feed(10 + a, 10 + a, -2), rapid(10, 10, 1)}, StockSimTool(d));
    EXPECT_NEAR(removedVolume(m), cases[0].analytic, cases[0].perimeter * m.cell * 2);
}

TEST(StockHeightmap, ACancelledTokenStopsTheSweep) {
    std::vector<Move> moves;
    for (int i = 0; i < 10000; ++i) moves.push_back(feed(1 + (i % 2) * 8, 1 + i * 0.0008, -1));
    const CAMCancellation live;
    RunControl run;
    run.cancellation = &live;
    StockHeightmap all(0, 0, 10, 10, 0, -3, 5000);
    all.cut(moves, StockSimTool(1), run);
    EXPECT_EQ(all.cuttingMoves, 9999);
    EXPECT_GT(removedVolume(all), 0);

    CAMCancellation cancelled;
    cancelled.cancel();
    run.cancellation = &cancelled;
    StockHeightmap none(0, 0, 10, 10, 0, -3, 5000);
    none.cut(moves, StockSimTool(1), run);
    EXPECT_EQ(none.cuttingMoves, 0);
    EXPECT_EQ(removedVolume(none), 0);
}

// A cancel during the sweep stops it at the next check and leaves out the stamps collected but not yet
// applied: the first 5000 moves cut the lower half, the rest the upper half; the run is cancelled at the
// first progress report (after 4096 moves). Alone the whole sweep is still pending then, so nothing is
// cut at all; with helper threads some of the lower half may be, never the upper.
TEST(StockHeightmap, ACancelDuringTheSweepLeavesThePendingStampsOut) {
    std::vector<Move> moves;
    for (int i = 0; i < 10000; ++i)
        moves.push_back(feed(1 + (i % 2) * 8, i < 5000 ? 1 + i * 0.0006 : 6 + (i - 5000) * 0.0006, -1));
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        CAMCancellation token;
        RunControl run = RunControl::limitedTo(threads);
        run.cancellation = &token;
        int reports = 0;
        run.progress = [&](double fraction, std::string_view text) {
            ++reports;
            EXPECT_NEAR(fraction, 4096.0 / 9999, 1e-12);
            EXPECT_EQ(text, "Symulacja zbierania materiału…");
            token.cancel();
        };
        StockHeightmap map(0, 0, 10, 10, 0, -3, 5000);
        map.cut(moves, StockSimTool(1), run);
        EXPECT_EQ(reports, 1);
        for (std::int64_t iy = 0; iy < map.ny; ++iy)
            for (std::int64_t ix = 0; ix < map.nx; ++ix)
                if (threads == 1 || map.minY + map.cell * static_cast<double>(iy) > 5.4) {
                    ASSERT_EQ(map.height(ix, iy), 0) << ix << " " << iy;
                }
    }
}

}  // namespace
}  // namespace qv
