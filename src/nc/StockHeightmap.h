// The stock block as a grid of surface heights, cut by simulated cutters along move lists.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cam/NCProgram.h"
#include "document/V.h"
#include "nc/StockMesh.h"
#include "platform/RunControl.h"

namespace qv {

// The simulated cutter. A present vAngle makes it a V cutter whatever ball says; otherwise ball picks a
// ball nose over a flat end mill.
struct StockSimTool {
    double diameter = 0;             // mm; the radius used everywhere is half of it
    std::optional<double> vAngle;    // included angle of a V cutter, degrees
    bool ball = false;

    StockSimTool() = default;
    explicit StockSimTool(double diameter_, std::optional<double> vAngle_ = std::nullopt, bool ball_ = false)
        : diameter(diameter_), vAngle(vAngle_), ball(ball_) {}
};

// A rectangle of square cells in XY, each holding the Z of the stock's upper surface over it (mm, Z up).
// Cell (ix, iy) spans X from minX + cell*ix to minX + cell*(ix + 1) (likewise Y); its height is
// h[iy*nx + ix]. Heights are single precision, every computation is done in double precision.
// A plain value: copies own their heights. The first seven fields are fixed at creation; h.size() is
// always nx*ny.
struct StockHeightmap {
    double minX = 0;
    double minY = 0;
    double cell = 0;
    std::int64_t nx = 0;
    std::int64_t ny = 0;
    double top = 0;
    double bottom = 0;
    std::vector<float> h;
    double spoilboardDepth = 0;         // deepest stamped tool tip below bottom, mm (positive)
    std::int64_t rapidsInMaterial = 0;  // rapid moves found passing through material
    std::int64_t cuttingMoves = 0;      // feed moves that reached below top

    // Every height at top. The cell side aims at maxCells cells (at least 1000 aimed at, never below
    // 0.05 mm); throws CAMError "Nieprawidłowe wymiary materiału." for a non-finite, empty or inverted
    // block and simulationAreaMessage when the grid would exceed 2*maxCells cells.
    StockHeightmap(double minX, double minY, double maxX, double maxY, double top, double bottom,
                   std::int64_t maxCells = 400000);

    // Throws what the constructor throws for the same block, without making its grid.
    static void check(double minX, double minY, double maxX, double maxY, double top, double bottom,
                      std::int64_t maxCells = 400000);

    // Stored height of a cell; 0 <= ix < nx and 0 <= iy < ny.
    double height(std::int64_t ix, std::int64_t iy) const;

    // Height of the cell containing (x, y); top outside the grid.
    double surface(double x, double y) const;

    // Cells cut down to the bottom.
    std::int64_t throughCells() const;

    // Highest height over the cells whose centres lie within r + cell of (x, y), scanning the box of
    // cells from the one containing (x - r, y - r) to the one containing (x + r, y + r); box cells
    // outside the grid count as top. The cell containing (x, y) always counts.
    double maxAround(double x, double y, double r) const;

    // Whether the straight move a -> b passes below the stock anywhere, for a tool of that radius: z is
    // sampled about every cell against maxAround. False for a point that is not finite or lies beyond
    // 1,000 km; a radius that is negative or not finite counts as 0.
    bool rapidHitsStock(const V& a, const V& b, double radius) const;

    // Puts the tool tip at (x, y, z) and lowers every cell under the tool to the tool's shape, never
    // below bottom. Non-finite coordinates, and a diameter that is not a finite number above 0, change
    // nothing.
    void stamp(double x, double y, double z, const StockSimTool& tool);

    // Sweeps the moves through the stock with one tool: feed moves are stamped every half cell, rapids
    // are checked for passing through material. A move to a point that is not finite or lies beyond
    // 1,000 km is skipped. The run's token (none: never cancelled) is asked every 4096 moves, when the
    // fraction of moves swept is also reported to the run's progress; once it is cancelled the sweep stops
    // and the stamps not yet applied are left out, so the field is incomplete. Stamps go on the run's
    // threads.
    void cut(const std::vector<Move>& moves, const StockSimTool& tool, const RunControl& run = {});

    // The preview mesh of the stock (top coloured by depth, underside and four walls), built on the run's
    // threads; see StockMesh.h.
    StockMesh geometry(const RunControl& run = {}) const;
};

}  // namespace qv
