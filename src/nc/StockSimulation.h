// Simulating whole NC programs on a rectangular stock block: its bounds, the deepest cut and the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "cam/NCProgram.h"
#include "nc/StockHeightmap.h"
#include "tools/CAMRunContext.h"

namespace qv::StockSimulation {

// A stock rectangle in XY, mm.
struct Rect {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a simulation finds the V angle of a numbered tool: the included angle (degrees) of the tool
// The rectangle covering every feed move's target, widened on each side by max(margin, 0) plus the
// largest tool radius of the programs; nothing when no program has a feed move.
std::optional<Rect> bounds(const std::vector<NCProgram>& programs, double margin);

// How far below Z 0 the feed moves reach (positive mm); 0 when none goes below.
double deepestCut(const std::vector<NCProgram>& programs);

// The cutter that simulates a program: its diameter and profile ("VCutter", "BallNose", anything else
// flat), a V cutter's angle from the program, else from the "VCutter" tool of that number in tools, else
// vAngle. Nothing when the program has no usable diameter (absent, not finite or not above 0).
std::optional<StockSimTool> cutter(const NCProgram& program, double vAngle, const ToolSnapshot& tools);

// Cuts every program, in order, into a block with its top at Z 0 and its bottom at -thickness, over
// stockBounds or else bounds(programs, margin), with a grid of about maxCells cells. Programs without a
// usable diameter are skipped. Throws CAMError for a thickness outside (0, 1000) mm, a V angle outside
// 1..179 degrees, no feed move (without stockBounds) and the height map's own refusals. V angles come
// from the run's tools. When the run is cancelled the incomplete map is returned normally; the caller
// discards it.
StockHeightmap run(const std::vector<NCProgram>& programs, double thickness, double margin, double vAngle,
                   const CAMRunContext& context, std::int64_t maxCells = 400000,
                   std::optional<Rect> stockBounds = std::nullopt);

}  // namespace qv::StockSimulation
