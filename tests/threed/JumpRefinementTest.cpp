// Jump refinement of row paths beside a wall, measured against the exact cutter over the same step.
#include "threed/JumpRefinement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "threed/AuditMeshes.h"
#include "threed/DropCutter.h"
#include "threed/ExactDropCutter.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using Machining3D::refineJumps;

constexpr double kCell = 0.05;
constexpr double kRow = 1.525;  // a cell centre with the tool's footprint inside the grid

// How far the tool reaches into the mesh along the straight moves of a path, mm: vertically for a flat
// tool (its exact surface is a step), square to the surface for a ball.
double deepest(const std::vector<V>& path, const test::ExactDropCutter& exact, test::ExactCutter tool) {
    double worst = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const V from = path[i - 1], to = path[i];
        const int parts = std::max(1, static_cast<int>(std::ceil(len3(to - from) / 0.002)));
        for (int k = 0; k <= parts; ++k) {
            const V p = from + (to - from) * (static_cast<double>(k) / parts);
            const double below = exact.tipHeight(p.x, p.y, tool) - p.z;
            if (below <= worst) continue;
            worst = std::max(worst, tool.ball ? -exact.clearOffset(p.x, p.y, p.z, tool, 0) : below);
        }
    }
    return worst;
}

TEST(JumpRefinement, NoMoveDipsInsideAStepEdge) {
    // A 3 mm step whose edge runs along a column of cell centres, so that the relief's cutter and the
    // exact one agree at every cell centre; samples two cells apart, both ways, from either parity.
    const Relief relief = test::grid(200, 60, kCell, [](double x, double) { return x < 5 ? 0.0 : -3.0; });
    const test::ExactDropCutter exact(test::extrudedProfile({{0, 0}, {4.975, 0}, {4.975, -3}, {10, -3}}, -5, false));
    for (const bool ball : {false, true}) {
        const DropCutter cutter(relief, Tool3D{2, ball}, 0, false);
        const Machining3D::HeightAt height = [&](double x, double y) { return cutter.height(x, y); };
        double unrefined = 0;
        for (const int first : {0, 1})
            for (const bool backward : {false, true}) {
                std::vector<V> row;
                for (int i = first; i < 200; i += 2) {
                    const double x = kCell * (i + 0.5);
                    row.emplace_back(x, kRow, cutter.height(x, kRow));
                }
                if (backward) std::reverse(row.begin(), row.end());
                const std::vector<V> refined = refineJumps(row, kCell, 2, 0.002, height);
                // Every sample stays, in order; the added points stand at or above the cutter's surface.
                std::size_t k = 0;
                for (const V& p : refined) {
                    if (k < row.size() && p == row[k]) ++k;
                    else EXPECT_GE(p.z, cutter.height(p.x, p.y) - 1e-9) << p.string();
                }
                EXPECT_EQ(k, row.size());
                EXPECT_LE(deepest(refined, exact, {1, ball}), ball ? 0.003 : 1e-9) << ball << first << backward;
                unrefined = std::max(unrefined, deepest(row, exact, {1, ball}));
            }
        EXPECT_GT(unrefined, 0.02) << ball;  // the straight moves alone cut inside the edge
    }
}

TEST(JumpRefinement, GentleRowsAndSmoothSlopesStayAsTheyAre) {
    // A 60° ramp sampled every cell away from its ends: steep, but a straight move between samples
    // follows it.
    const Relief ramp = test::grid(200, 60, kCell, [](double x, double) { return -std::sqrt(3.0) * x; });
    const DropCutter cutter(ramp, Tool3D{1, false}, 0, false);
    const Machining3D::HeightAt height = [&](double x, double y) { return cutter.height(x, y); };
    std::vector<V> row;
    for (int i = 20; i < 180; ++i) row.emplace_back(kCell * (i + 0.5), kRow, cutter.height(kCell * (i + 0.5), kRow));
    EXPECT_EQ(refineJumps(row, kCell, 1, 0.002, height), row);
    const std::vector<V> level{V(1, kRow, -2), V(1.05, kRow, -2.04), V(3, kRow, -2.04)};
    EXPECT_EQ(refineJumps(level, kCell, 1, 0.002, height), level);
}

}  // namespace
}  // namespace qv
