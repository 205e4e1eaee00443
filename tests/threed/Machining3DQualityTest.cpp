// Judging a simulated stock against a relief: exact fits, stock left above, cut below, tiny reliefs.
#include "threed/Machining3DQuality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::quality;

// A stock over the relief's extent whose every cell is set from the relief height under its centre.
StockHeightmap stockOver(const Relief& relief, const std::function<double(double z)>& f, std::int64_t maxCells = 40000) {
    StockHeightmap map(relief.minX, relief.minY, relief.maxX(), relief.maxY(), 0, -20, maxCells);
    for (std::int64_t i = 0; i < map.ny; ++i)
        for (std::int64_t k = 0; k < map.nx; ++k) {
            const int c = std::min(static_cast<int>((map.cell * (k + 0.5)) / relief.cell), relief.nx - 1);
            const int r = std::min(static_cast<int>((map.cell * (i + 0.5)) / relief.cell), relief.ny - 1);
            map.h[static_cast<size_t>(i * map.nx + k)] = static_cast<float>(f(relief.at(c, r)));
        }
    return map;
}

TEST(Machining3DQuality, StockOnAndAboveTheModel) {
    const Relief wave = test::grid(80, 60, 0.25, [](double x, double y) { return -3 - std::sin(x) * std::cos(y); });
    EXPECT_EQ(quality(stockOver(wave, [](double z) { return z; }), wave), (Machining3D::Quality{0, 0, 0}));
    const auto above = quality(stockOver(wave, [](double z) { return z + 0.5; }), wave);
    EXPECT_EQ(above.gouge, 0);
    EXPECT_NEAR(above.meanLeft, 0.5, 1e-6);
    EXPECT_NEAR(above.maxLeft, 0.5, 1e-6);
    // A coarser stock grid than the relief samples the relief under each stock cell's centre.
    EXPECT_EQ(quality(stockOver(wave, [](double z) { return z; }, 1000), wave), (Machining3D::Quality{0, 0, 0}));
}

TEST(Machining3DQuality, GougeIsMeasuredFromTheLowestNeighbour) {
    const Relief flat = test::grid(40, 40, 0.25, [](double, double) { return -1.0; });
    StockHeightmap map = stockOver(flat, [](double z) { return z; });
    map.h[static_cast<size_t>(20 * map.nx + 20)] = -1.3f;
    map.h[static_cast<size_t>(30 * map.nx + 10)] = -0.2f;
    map.h[0] = -9;  // over the relief's outer ring: ignored
    const auto q = quality(map, flat);
    EXPECT_NEAR(q.gouge, 0.3, 1e-6);
    EXPECT_NEAR(q.maxLeft, 0.8, 1e-6);
    EXPECT_GT(q.meanLeft, 0);
    EXPECT_LT(q.meanLeft, 0.8 / 100);
}

TEST(Machining3DQuality, ReliefsWithoutInnerCellsCompareNothing) {
    for (const int n : {1, 2}) {
        const Relief tiny = test::grid(n, n, 5, [](double, double) { return -2.0; });
        EXPECT_EQ(quality(stockOver(tiny, [](double) { return 0.0; }), tiny), (Machining3D::Quality{0, 0, 0})) << n;
    }
    // A stock entirely beside the relief compares nothing either.
    const Relief wave = test::grid(20, 20, 0.5, [](double x, double) { return -x / 10; });
    const StockHeightmap beside(50, 50, 60, 60, 0, -5);
    EXPECT_EQ(quality(beside, wave), (Machining3D::Quality{0, 0, 0}));
}

}  // namespace
}  // namespace qv
