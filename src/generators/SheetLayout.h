// How many copies of a part fit on a sheet: the bounding-box grid and nesting by true shape.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/V.h"

namespace qv {

class Project;

// A grid of copies of one rectangular footprint, straight or turned by 90 degrees.
struct SheetLayout {
    std::int64_t cols = 0;
    std::int64_t rows = 0;
    bool rotated = false;  // the footprint is turned by a quarter
    std::int64_t capacity() const { return cols * rows; }
    friend bool operator==(const SheetLayout&, const SheetLayout&) = default;
};

// Where one nested copy goes: the drawing point p maps to rotated(p, quarter) + t (x and y of t).
struct ShapePlacement {
    int quarter = 0;  // counter-clockwise quarter turns, 0 … 3
    V t;
};

// Sheets this large or larger (mm) are refused; it keeps grid counts and rasters far from overflow.
inline constexpr double maxSheetSize = 10'000'000.0;

// The grid for a pw × ph footprint on a W × H sheet (mm) with a margin from the edges and a gap between
// copies; with allowRotate the turned grid is taken only when it holds strictly more copies. Counts are
// capped far below overflow, so the capacity is always exact for sheets below maxSheetSize.
SheetLayout sheetLayout(double pieceWidth, double pieceHeight, double sheetWidth, double sheetHeight,
                        double margin, double gap, bool allowRotate);

// The point turned counter-clockwise by q quarters (q taken modulo 4); z and bulge 0.
V rotated(const V& p, int q);

// The outer rings (drawing coordinates, holes dropped) of the union of the closed objects with one of the
// ids; objects whose contour cannot be built are left out. None when nothing is left. Throws the errors of
// the union.
std::optional<std::vector<std::vector<V>>> outline(const Project& project, const std::set<std::string>& ids);

// Nests copies of the outline bottom-left first on a raster of the sheet (at most about 900 cells along
// its longer side, cells at least 0.25 mm), trying quarters 0 … 3 when turning is allowed. With a gap the
// outline is first grown by half of it, so copies never come closer than the gap. At most limit
// placements (2000 when limit < 1), in the order they were made. Throws the errors of the offset.
std::vector<ShapePlacement> shapeLayout(const std::vector<std::vector<V>>& outline, double sheetWidth,
                                        double sheetHeight, double margin, double gap, bool allowRotate,
                                        std::int64_t limit);

}  // namespace qv
