// Raster finishing: accuracy and thinning over a dome, the passes, links between rows, edges, cancel.
#include "threed/Finishing3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "TestSupport.h"
#include "nc/StockSimulation.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DWriter.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::finishing;
using test::grid;

Machining3DSettings finish(double diameter, bool ball, double stepOver, const std::string& direction) {
    Machining3DSettings s;
    s.roughing = false;
    s.finishDiameter = diameter;
    s.finishBall = ball;
    s.finishStepOver = stepOver;
    s.direction = direction;
    return s;
}

// A sphere of radius 10 with its top at Z 0 on a floor at −10, in a 30 mm square of 0.1 mm cells.
Relief dome() {
    return grid(300, 300, 0.1, [](double x, double y) {
        const double d2 = (x - 15) * (x - 15) + (y - 15) * (y - 15);
        return d2 < 100 ? std::sqrt(100 - d2) - 10 : -10.0;
    });
}

std::vector<size_t> rapidIndices(const std::vector<Move>& moves) {
    std::vector<size_t> result;
    for (size_t i = 0; i < moves.size(); ++i)
        if (moves[i].rapid) result.push_back(i);
    return result;
}

TEST(Finishing3D, FollowsTheDomeWithFewMoves) {
    const Relief relief = dome();
    const Machining3DSettings s = finish(4, true, 0.4, "X");
    const std::vector<Move> moves = finishing(relief, s);
    const DropCutter surface(relief, Tool3D{4, true}, 0, false);
    size_t feeds = 0;
    for (const Move& m : moves) {
        if (m.rapid) continue;
        ++feeds;
        ASSERT_NEAR(m.p.z, surface.height(m.p.x, m.p.y), 0.003) << m.p.x << ", " << m.p.y;
    }
    EXPECT_LT(feeds, 22876u);
    // One approach (over the start, down fast to 1 mm) and one final retract: the tool stays down.
    EXPECT_EQ(rapidIndices(moves), (std::vector<size_t>{0, 1, moves.size() - 1}));
    EXPECT_EQ(moves[1].p.z, 1);
    EXPECT_EQ(moves[2].feed, s.finishPlunge);
    EXPECT_EQ(moves.back().p.z, s.clearance);
}

TEST(Finishing3D, ABigBallLeavesANarrowGrooveUncut) {
    // 30 × 20 mm of 0.05 mm cells with a groove 1.2 mm wide and 1.5 mm deep along Y at X = 15.
    const Relief groove = grid(600, 400, 0.05, [](double x, double) { return std::abs(x - 15) < 0.6 ? -1.5 : 0.0; });
    const auto moves = finishing(groove, finish(3, true, 0.3, "X"));
    const NCProgram program = Machining3D::program("rowek", "wykanczajaca", moves, 8, 3, true, 24000, 5, {});
    const StockHeightmap stock =
        StockSimulation::run({program}, 3, 0, 90, test::plainRun(), 400000, StockSimulation::Rect{0, 0, 30, 20});
    const auto q = Machining3D::quality(stock, groove);
    EXPECT_GT(q.maxLeft, 1);
    EXPECT_LT(q.gouge, 0.06);
    EXPECT_EQ(stock.rapidsInMaterial, 0);
    // Near the groove's centre line more than 1 mm stands above its bottom.
    double band = 0;
    for (std::int64_t i = 0; i < stock.ny; ++i)
        for (std::int64_t k = 0; k < stock.nx; ++k)
            if (std::abs(stock.minX + stock.cell * (k + 0.5) - 15) <= 0.1) band = std::max(band, stock.height(k, i) + 1.5);
    EXPECT_GT(band, 1);
}

TEST(Finishing3D, CrossDirectionIsAnXPassThenAYPass) {
    const Relief relief = grid(60, 40, 0.25, [](double x, double y) { return -1 - std::sin(x) * std::cos(y * 0.7); });
    const auto x = finishing(relief, finish(2, true, 0.5, "X"));
    const auto y = finishing(relief, finish(2, true, 0.5, "Y"));
    const auto both = finishing(relief, finish(2, true, 0.5, "XY"));
    ASSERT_EQ(both.size(), x.size() + y.size());
    EXPECT_TRUE(std::equal(x.begin(), x.end(), both.begin()));
    EXPECT_TRUE(std::equal(y.begin(), y.end(), both.begin() + static_cast<long>(x.size())));
    EXPECT_EQ(finishing(relief, finish(2, true, 0.5, "x")), x);  // any other text: rows along X
    // The Y pass's rows run along Y: a row's moves keep X.
    EXPECT_EQ(y[2].p.x, y[3].p.x);
    EXPECT_EQ(x[2].p.y, x[3].p.y);
}

TEST(Finishing3D, FlatReliefRowsCollapseToTheirEnds) {
    // 100 × 10 cells of 0.1 mm, rows 3 cells apart: 4 rows of two points, linked over two cell centres.
    const Relief flat = grid(100, 10, 0.1, [](double, double) { return -1.0; });
    const auto moves = finishing(flat, finish(1, false, 0.3, "X"));
    std::vector<V> feeds;
    for (const Move& m : moves)
        if (!m.rapid) feeds.push_back(m.p);
    for (const V& p : feeds) EXPECT_EQ(p.z, -1);
    ASSERT_EQ(feeds.size(), 14u);
    const auto near = [](const V& p, double x, double y) {
        return std::abs(p.x - x) < 1e-12 && std::abs(p.y - y) < 1e-12;
    };
    EXPECT_TRUE(near(feeds[0], 0.05, 0.05));  // the plunge
    EXPECT_TRUE(near(feeds[1], 9.95, 0.05));
    EXPECT_TRUE(near(feeds[2], 9.95, 0.15));  // across one cell centre at a time
    EXPECT_TRUE(near(feeds[3], 9.95, 0.25));
    EXPECT_TRUE(near(feeds[4], 9.95, 0.35));
    EXPECT_TRUE(near(feeds[5], 0.05, 0.35));
}

TEST(Finishing3D, StayingInsideHoldsTheEdgesAtTheTop) {
    const Relief flat = grid(40, 40, 0.25, [](double, double) { return -1.0; });
    Machining3DSettings s = finish(3, false, 1, "XY");
    s.stayInside = true;
    int atEdges = 0;
    for (const Move& m : finishing(flat, s)) {
        if (m.rapid) continue;
        if (m.p.x == 0.125 || m.p.x == 9.875 || m.p.y == 0.125 || m.p.y == 9.875) {
            ++atEdges;
            EXPECT_EQ(m.p.z, 0) << m.p.x << ", " << m.p.y;
        } else if (std::min({m.p.x, m.p.y, 10 - m.p.x, 10 - m.p.y}) > 1.7) {
            // Past the first cell off the edge band: the tool climbs onto the band over that cell.
            EXPECT_EQ(m.p.z, -1);
        }
    }
    EXPECT_GT(atEdges, 0);
}

TEST(Finishing3D, CancelledPassesGiveNoMoves) {
    const Relief relief = dome();
    const size_t rows = Machining3D::passLine(0, 300, 0.1, 0.4).size();
    // The first pass's rows, the check after them, then the second pass's rows and its check.
    const int n = static_cast<int>(rows);
    for (const int stopAfter : {0, n, n + 1 + n / 2, 2 * n + 1}) {
        std::atomic<int> calls{0};
        EXPECT_EQ(test::thrownMessage([&] { finishing(relief, finish(4, true, 0.4, "XY"), [&] { return ++calls > stopAfter; }); }),
                  "Przerwano.")
            << stopAfter;
    }
}

}  // namespace
}  // namespace qv
