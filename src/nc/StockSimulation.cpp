// Stock bounds, deepest cut and the simulation of a list of programs on one height map.
#include "nc/StockSimulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/ToolLibrary.h"
#include "platform/CAMError.h"

namespace qv::StockSimulation {

// Works out the block that a list of programs needs and cuts the programs into a height map of it.
// run() checks the thickness and V angle, takes the given rectangle or the one from bounds(), then
// cuts each program with the tool that cutter() derives for it. deepestCut() is separate from that
// path and serves to suggest a thickness. No state is kept between calls.
std::optional<Rect> bounds(const std::vector<NCProgram>& programs, double margin) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The extremes start inverted, so the first feed move sets all four; if they are still
    // infinite after the loops, there was no usable feed.
    double minX = inf, minY = inf, maxX = -inf, maxY = -inf, radius = 0;
    for (const NCProgram& program : programs) {
        radius = std::max(radius, program.toolDiameter ? *program.toolDiameter * 0.5 : 0.0);
        for (const Move& move : program.moves) {
            // Rapids never widen the stock; a target that is not a point cannot either.
            if (move.rapid || !std::isfinite(move.p.x) || !std::isfinite(move.p.y)) continue;
            minX = std::min(minX, move.p.x);
            minY = std::min(minY, move.p.y);
            maxX = std::max(maxX, move.p.x);
            maxY = std::max(maxY, move.p.y);
        }
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY))
        return std::nullopt;
    // Feeds from X 0 to X 100 with a 6 mm cutter and a margin of 5 give e = 5 + 3 = 8, so the
    // block spans X -8 to 108.
    const double e = std::max(margin, 0.0) + radius;
    return Rect{minX - e, minY - e, maxX + e, maxY + e};
}

double deepestCut(const std::vector<NCProgram>& programs) {
    double deepest = 0;
    for (const NCProgram& program : programs)
        for (const Move& move : program.moves)
            if (!move.rapid && std::isfinite(move.p.z)) deepest = std::max(deepest, -move.p.z);
    return deepest;
}

std::optional<StockSimTool> cutter(const NCProgram& program, double vAngle, const ToolSnapshot& tools) {
    if (!program.toolDiameter) return std::nullopt;
    const double diameter = *program.toolDiameter;
    if (!std::isfinite(diameter) || !(diameter > 0)) return std::nullopt;
    const std::string profile = program.toolProfile.value_or("");
    if (profile == "VCutter") {
        std::optional<double> angle = program.vAngle;
        if (!angle && program.toolNumber) {
            const std::optional<ToolEntry> tool = tools.tool(*program.toolNumber);
            // A tool that has the number but another profile is ignored, which leaves the angle to
            // the vAngle argument.
            if (tool && tool->profile == "VCutter") angle = tool->vAngle;
        }
        return StockSimTool(diameter, angle.value_or(vAngle), false);
    }
    return StockSimTool(diameter, std::nullopt, profile == "BallNose");
}

StockHeightmap run(const std::vector<NCProgram>& programs, double thickness, double margin, double vAngle,
                   const CAMRunContext& context, std::int64_t maxCells, std::optional<Rect> stockBounds) {
    if (!std::isfinite(thickness) || !(thickness > 0) || !(thickness < 1000))
        throw CAMError("Grubość materiału musi wynosić od 0 do 1000 mm.");
    if (!std::isfinite(vAngle) || !(vAngle >= 1) || !(vAngle <= 179))
        throw CAMError("Kąt freza V musi wynosić od 1° do 179°.");
    const std::optional<Rect> rect = stockBounds ? stockBounds : bounds(programs, margin);
    if (!rect) throw CAMError("Brak ruchów skrawania do symulacji.");
    StockHeightmap map(rect->minX, rect->minY, rect->maxX, rect->maxY, 0, -thickness, maxCells);
    // The programs share one map, so each cuts into the surface left by those before it; their
    // order matters.
    for (const NCProgram& program : programs) {
        const std::optional<StockSimTool> tool = cutter(program, vAngle, context.tools);
        if (tool) map.cut(program.moves, *tool, context.control);
    }
    return map;
}

}  // namespace qv::StockSimulation
