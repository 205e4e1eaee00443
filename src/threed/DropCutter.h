// How low a flat or ball cutter may go over a relief without cutting into it, and the sampling of those
// tip heights over rows of points, rows in parallel.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/RunControl.h"
#include "threed/Relief.h"

namespace qv {

struct Tool3D {
    double diameter = 0;  // mm, not negative
    bool ball = false;    // false: flat end mill
};

// Built once per pass and read-only afterwards, so one cutter may be shared by many threads.
class DropCutter {
public:
    // One grid cell under the tool's footprint (grown by the allowance): its offset from the cell under
    // the axis and how far the tip lies above that cell's ground when the tool rests on it.
    struct KernelEntry {
        int dx = 0;  // columns
        int dy = 0;  // rows
        float h = 0; // mm
    };

    // allowance: distance kept from the model surface, mm (negative acts as 0). stayInside: ground outside
    // the grid is uncut stock at Z 0; otherwise it is ignored. Throws Machining3D::requireMemory's error,
    // before allocating, when the cutter would take more than Machining3D::maxRunBytes.
    DropCutter(Relief relief, Tool3D tool, double allowance, bool stayInside);

    // The kernel entries of one row offset: columns dx0 ... dx1, entries first ... of its footprint.
    struct Span {
        int dy = 0;
        int dx0 = 0;
        int dx1 = 0;
        std::size_t first = 0;
        float maxH = 0;
        bool uniform = true;  // every entry has the same height (a flat tool)
    };

    // The cells under the tool with its axis (ex, ey) mm from the centre of the cell under it: every
    // cell centre within the tool's radius grown by the allowance, measured from the axis itself, and
    // always the cell under the axis (as if its centre lay at the rim when it lies farther).
    struct Footprint {
        std::vector<KernelEntry> entries;
        std::vector<float> heights;  // entries[i].h, contiguous for the inner loop
        std::vector<Span> spans;     // the centre row first, then outwards, so that pruning starts early
    };

    // The tip height (mm) of the tool lowered with its axis over the centre of the cell nearest to
    // (x, y) until it touches the grown surface. A tool whose footprint misses the grid (stayInside off)
    // sits at the lowest grid height plus the allowance. x and y must be finite.
    double height(double x, double y) const;

    // The same with the axis exactly at (x, y), between cell centres too: the height of a sample that
    // does not lie on the grid. Equal to height on a cell centre. Between centres the tool is dropped
    // twice and the higher tip kept: onto the cell centres themselves, measured from the axis
    // (footprint), and onto the grid read bilinearly at the points of the centred footprint moved with
    // the axis (resampled), so that a floor or a slope holds the tool up between the grid's rows as it
    // does on them.
    double heightAt(double x, double y) const;

    // A cutter over the cells c0 ... c1, r0 ... r1 of the grid moved by (ex, ey) mm: each height read
    // bilinearly between the centres around the moved centre (the edge cells beyond the grid), with the
    // same tool, allowance and stayInside.
    DropCutter resampled(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, double ex, double ey) const;

    // The footprint with the axis (ex, ey) mm from the centre of the cell under it; (0, 0) gives the
    // cutter's own. |ex| and |ey| at most half a cell.
    Footprint footprint(double ex, double ey) const;

    // How far (mm) x or y lies from the centre of the cell nearest to it, 0 within 1e-9 mm.
    double offsetX(double x) const;
    double offsetY(double y) const;

    // The highest tip height over the centres of the four cells around (x, y), so that a straight move
    // between neighbouring samples does not cut into the model either.
    double heightConservative(double x, double y) const;

    // The cell whose centre is nearest to x (column) or y (row); x and y must be finite.
    std::int64_t cellColumn(double x) const;
    std::int64_t cellRow(double y) const;

    // The tip height with the axis over the centre of cell (ix, iy), which may lie outside the grid.
    double heightAtCell(std::int64_t ix, std::int64_t iy) const { return heightAtCell(ix, iy, base_); }
    // With the axis offset from that centre as the footprint was made for.
    double heightAtCell(std::int64_t ix, std::int64_t iy, const Footprint& footprint) const;

    // heightAtCell(ix0 + k, iy) for k = 0 ... out.size() - 1, the same numbers, a whole run of cells at
    // once: per kernel row, the highest ground under the row's span slides along the cells.
    void heightsAlongRow(std::int64_t ix0, std::int64_t iy, std::vector<double>& out) const {
        heightsAlongRow(ix0, iy, out, base_);
    }
    void heightsAlongRow(std::int64_t ix0, std::int64_t iy, std::vector<double>& out, const Footprint& footprint) const;

    const Relief& relief() const { return relief_; }
    const Tool3D& tool() const { return tool_; }
    double allowance() const { return allowance_; }
    bool stayInside() const { return stayInside_; }
    // Rows dy = -n ... n (outer), columns dx ascending (inner); (0, 0) is always present.
    const std::vector<KernelEntry>& kernel() const { return base_.entries; }

private:
    Relief relief_;
    Tool3D tool_;
    double allowance_ = 0;
    bool stayInside_ = false;
    double floor_ = 0;  // mm: the tip height where the footprint misses the grid, the grid's lowest height
                        // plus the allowance, found once
    Footprint base_;    // the axis over a cell centre
    // Per row, the highest ground of each block of kBlock columns: a whole block whose highest ground
    // cannot raise the tip is skipped.
    static constexpr std::int64_t kBlock = 8;
    std::int64_t blocksPerRow_ = 0;
    std::vector<float> blockMax_;
    // levels_[j - 1][row * nx + c]: the highest ground of columns c ... c + 2^j - 1 of the row (where
    // that lies in the grid), so the highest ground of any span is two look-ups.
    std::vector<std::vector<float>> levels_;

    float rangeMax(std::int64_t row, std::int64_t lo, std::int64_t hi) const;
    // Raises h to the span's tip heights with the axis over cell (ix, iy), row iy + s.dy in the grid.
    void spanAtCell(const Span& s, const float* heights, std::int64_t ix, std::int64_t row, float& h) const;
};

// The tip heights over the cell centres of one line of the grid (a row when alongX, else a column)
// whose own coordinate `at` may lie between cell centres, each as DropCutter::heightAt gives it, made
// once for the whole line. Keeps a reference to the cutter; read-only after construction.
class LineCutter {
public:
    LineCutter(const DropCutter& cutter, double at, bool alongX);
    // The tip height over cell `cell` of the line (a column index when alongX, else a row index).
    double at(std::int64_t cell) const;
    // at(first + k) for k = 0 ... out.size() - 1.
    void along(std::int64_t first, std::vector<double>& out) const;

private:
    const DropCutter& cutter_;
    bool alongX_ = true;
    std::int64_t line_ = 0;  // the row (alongX) or column of the nearest cell centres
    double offset_ = 0;      // mm from them, 0 on them
    DropCutter::Footprint footprint_;
    std::vector<DropCutter> band_;  // the resampled rows (columns) within the tool's reach; empty on centres
    std::int64_t bandFirst_ = 0;    // the band's first row (column) in the grid
};

namespace Machining3D {

// Answers true to stop a long computation; called from worker threads, so it must be thread-safe.
using Cancelled = std::function<bool()>;

// The most memory the tool footprints, grids and stock of one 3D run may take, bytes.
inline constexpr double maxRunBytes = 2e9;

// The memory a drop cutter of the tool over the relief takes (bytes): its copy of the grid, the running
// maxima of the grid's rows and the footprint, one entry per cell within the tool's radius grown by the
// allowance. Computed in floating point, so that a footprint of billions of cells is told, not allocated.
double cutterBytes(const Relief& relief, const Tool3D& tool, double allowance);

// Throws CAMError "Za drobna siatka modelu dla tego frezu: potrzeba ok. … GB pamięci (najwięcej 2 GB) —
// zwiększ komórkę siatki." when bytes is above maxRunBytes or not a number.
void requireMemory(double bytes);

// Throws CAMError "Przerwano." when cancelled answers true; asks it once.
void throwIfCancelled(const Cancelled& cancelled);

// The cancel test of a run: cancelled, or the run's cancellation token once it is cancelled. Each poll
// asks cancelled at most once.
Cancelled cancelTest(const Cancelled& cancelled, const RunControl& run);

// Row or sample coordinates (mm) over `cells` cells of an axis starting at origin: every k-th cell centre
// and always the last one, k the larger of step / cell (at least 1) and cells / maxCount rounded up.
std::vector<double> gridLine(double origin, std::int64_t cells, double cell, double step, std::int64_t maxCount = 40000);

// The rows of a pass exactly `step` mm apart (step above 0) over `cells` cells of an axis starting at
// origin: from the first cell centre on, and the last cell centre as the last row (closer than step to
// the one before it where the axis is no whole number of steps long). Rows between cell centres are
// sampled with the axis where it is (DropCutter::heightAt, field), never moved onto the grid.
std::vector<double> passLine(double origin, std::int64_t cells, double cell, double step);
// How many rows passLine gives, counted without making them.
double passLineCount(std::int64_t cells, double cell, double step);

// The tip heights at the positions `along` on each row of rowsAt: points (along[k], rowsAt[i]) when
// alongX, else (rowsAt[i], along[k]), each with the axis exactly there (DropCutter::heightAt). Rows run in
// parallel on the run's threads; a row whose task finds the run cancelled (cancelTest) is left empty, so
// callers ask again before using the result. Each finished row is reported to the run's progress as the
// fraction of rows done, under `pass`.
std::vector<std::vector<double>> field(const DropCutter& cutter, const std::vector<double>& rowsAt,
                                       const std::vector<double>& along, bool alongX,
                                       const Cancelled& cancelled = {}, const RunControl& run = {},
                                       std::string_view pass = {});

}  // namespace Machining3D

}  // namespace qv
