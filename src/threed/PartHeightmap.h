// The height map of the finished 2.5D part: the stock block grown by the margin, lowered inside every
// extrusion feature's contours, and the rasteriser that marks the cells inside closed outlines.
#pragma once

#include <cstdint>
#include <vector>

#include "document/V.h"
#include "nc/StockHeightmap.h"

namespace qv {

class Project;
class ReliefCache;

namespace Extrude {

// Flags for a window of a grid's cells: columns c0 … c0 + cols - 1 and rows r0 … r0 + rows - 1, flag
// of cell (c, r) at (r - r0) * cols + (c - c0). Cells outside the window are unmarked.
struct CellMask {
    std::int64_t c0 = 0, r0 = 0, cols = 0, rows = 0;
    std::vector<std::uint8_t> flags;
    bool marked(std::int64_t c, std::int64_t r) const {
        const std::int64_t dc = c - c0, dr = r - r0;
        return dc >= 0 && dc < cols && dr >= 0 && dr < rows && flags[static_cast<size_t>(dr * cols + dc)];
    }
};

// The cells whose centres lie inside the rings by the even-odd rule (crossings of all rings pooled;
// rings of two points or fewer ignored), in the smallest window that holds them. A centre exactly on a
// vertical side counts as inside; a row whose centre line runs along a lower side is inside, along an
// upper side outside. Only minX, minY, cell, nx and ny of the grid are read. Never fails.
CellMask fillWindow(const std::vector<std::vector<V>>& rings, const StockHeightmap& grid);

// The same as one flag per cell of the whole grid, in the order of its heights.
std::vector<std::uint8_t> fill(const std::vector<std::vector<V>>& rings, const StockHeightmap& grid);

}  // namespace Extrude

// The finished part as the features define it (no tool radii): top 0, bottom -thickness, the extent of
// the part outlines (or of every feature contour and island boundary when there is no outline) grown
// by the stock margin; around outlines cut through, through holes to the bottom, pockets and the
// surroundings of islands down to their depth, and the stored 3D models carved in (their grids from
// reliefs), never below the bottom. defaultThickness is the stock thickness (mm) of a project without a
// stock comment. Throws CAMError "Projekt nie ma wyciągnięć.", "Kontury wyciągnięć zostały usunięte.",
// the contour reader's errors, the grid's, and for a model whose grid does not build "Model 3D „<name>”: "
// and the build's error. Fills the project's decoded model list; changes nothing else.
StockHeightmap partHeightmap(Project& project, ReliefCache& reliefs, double defaultThickness,
                             std::int64_t maxCells = 800000);

}  // namespace qv
