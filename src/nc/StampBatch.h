// Applying tool stamps to a stock height map: the exact per-cell cutter kernels and a batch of stamp
// series that several threads apply at once, each to its own rows.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "nc/StockHeightmap.h"
#include "platform/RunControl.h"

namespace qv {

// Centre coordinate of cell i along an axis whose grid starts at origin.
inline double cellCentre(double origin, double cell, double i) { return origin + cell * (i + 0.5); }

// v clamped into [lo, hi] before it is converted to an index; NaN gives lo.
inline std::int64_t clampIndex(double v, std::int64_t lo, std::int64_t hi) {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::int64_t>(v);
}

// The exact index range [lo, hi] within [cLo, cHi] of the cells along one axis whose centres c satisfy
// (c - p)^2 + off2 <= r2, the expression every cutter test uses. It is an interval because the rounded
// distance grows monotonically away from p. False when empty.
bool cellSpan(double origin, double cell, double p, double off2, double r2, std::int64_t cLo, std::int64_t cHi,
              std::int64_t& lo, std::int64_t& hi);

// The cutter shape reduced to what the kernels need; absent for a tool that cuts nothing.
struct StampCutter {
    enum class Shape { flat, ball, v };
    Shape shape = Shape::flat;
    double r = 0;   // radius, mm, finite and > 0
    double r2 = 0;  // r*r
    double k = 0;   // V flank rise per mm of distance from the axis

    static std::optional<StampCutter> of(const StockSimTool& tool);
};

// Stamps at p(j) = p0 + (p1 - p0)*(j/n) for j = jFirst..jLast, p(n) being exactly p1. With equal end
// depths every cell takes its nearest stamp ("sweep"); otherwise each stamp is applied on its own.
struct StampSeries {
    double x0 = 0, y0 = 0, z0 = 0;
    double x1 = 0, y1 = 0, z1 = 0;
    std::int64_t n = 1;
    std::int64_t jFirst = 0;
    std::int64_t jLast = 0;
    bool sweep = false;
    std::int64_t ix0 = 0, ix1 = -1, iy0 = 0, iy1 = -1;  // cells it may touch (inclusive, in the grid)

    // All the stamps j = 0..n from a to b.
    static StampSeries between(const V& a, const V& b, std::int64_t n) {
        StampSeries s;
        s.x0 = a.x, s.y0 = a.y, s.z0 = a.z;
        s.x1 = b.x, s.y1 = b.y, s.z1 = b.z;
        s.n = n;
        s.jLast = n;
        return s;
    }

    // The range [jLo, jHi] (a superset, within [jFirst, jLast]) of the stamps whose circle of radius r can
    // reach a cell centre of the map's cells [cx0, cx1] x [cy0, cy1]; false when there is none.
    bool reaching(const StockHeightmap& map, double r, std::int64_t cx0, std::int64_t cx1, std::int64_t cy0,
                  std::int64_t cy1, std::int64_t& jLo, std::int64_t& jHi) const;

    void point(std::int64_t j, double& x, double& y, double& z) const {
        if (j == n) {
            x = x1, y = y1, z = z1;
            return;
        }
        const double t = static_cast<double>(j) / static_cast<double>(n);
        x = x0 + (x1 - x0) * t;
        y = y0 + (y1 - y0) * t;
        z = z0 + (z1 - z0) * t;
    }
};

// A share of the rows: those whose index leaves `phase` when divided by `step` (all rows by default).
struct RowShare {
    std::int64_t step = 1;
    std::int64_t phase = 0;

    // The first row of the share at or after row lo (lo >= 0).
    std::int64_t first(std::int64_t lo) const { return lo + ((phase - lo % step) % step + step) % step; }
};

// One stamp of the tool tip at (x, y, z) on the cells of the rectangle [ix0, ix1] x [iy0, iy1], on the
// rows of the share.
void applyStamp(StockHeightmap& map, const StampCutter& cutter, double x, double y, double z,
                std::int64_t ix0, std::int64_t ix1, std::int64_t iy0, std::int64_t iy1, RowShare rows = {});

// Collects stamp series between the moments the heights are read and applies them. Heights are an
// order-free minimum, so the series may be applied in any order and a share of the rows at a time, with a
// result that never depends on the thread count. With more than one thread, helper threads apply the
// collected sets of series while the calling thread collects the next ones; it applies sets too whenever
// enough of them wait, and at a flush. The rows are interleaved (every k-th row one share), so every
// share carries about the same part of any stamp. The map must not be resized while the batch lives, nor
// the run end.
class alignas(64) StampBatch {
public:
    StampBatch(StockHeightmap& map, const StampCutter& cutter, const RunControl& run);
    ~StampBatch();
    StampBatch(const StampBatch&) = delete;
    StampBatch& operator=(const StampBatch&) = delete;

    // Adds the stamps j = jFirst..jLast of the series (z of each below top is not required: stamps at or
    // above top are skipped), clipped to those that can reach the grid. Returns false when none can, or
    // when the stock under it already lies at or below the tool's tip, so that it cannot lower anything.
    bool add(StampSeries series);

    // Applies every series added so far; when it returns, the heights are complete. Once the run is
    // cancelled, series not yet applied are left out (here and on the helper threads, each set stopping
    // at its next series): a cancelled run's heights are incomplete and thrown away.
    void flush();

private:
    struct Crew;

    void publish();
    void applyHere();
    void handOver();
    void startCrew();
    void serve();
    void helpUntil(int sets);
    void runPass(std::unique_lock<std::mutex>& lock);
    void applyShare(const std::vector<StampSeries>& series, RowShare rows);
    void apply(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0, std::int64_t iy1,
               RowShare rows);
    void applySweep(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0,
                    std::int64_t iy1, RowShare rows);
    bool canLower(const StampSeries& s);
    double seriesWork(const StampSeries& s) const;
    void refreshCeilings(std::int64_t y0, std::int64_t y1, std::int64_t x0, std::int64_t x1, RowShare rows);

    // Read by every thread applying stamps.
    StockHeightmap& map_;
    StampCutter cutter_;
    const RunControl& run_;
    // Per row and run of kCeilingRun cells, a height no cell of the run is above. Written by whoever
    // applies the row (atomically: the collecting thread reads them meanwhile).
    static constexpr std::int64_t kCeilingRun = 16;
    std::int64_t runsX_ = 0;
    std::vector<float> ceiling_;
    std::unique_ptr<Crew> crew_;  // none until the pending work first calls for one

    // Written by the collecting thread for every series, so on a cache line of its own (the class's
    // alignment keeps the caller's neighbouring variables off the lines above, too).
    alignas(64) std::vector<StampSeries> series_;
    double work_ = 0;  // cells the pending series may visit
};

// The index range [jLo, jHi] (a superset, within [jMin, jMax]) of the points a0 + da*(j/n) that can lie
// within [lo, hi]; false when there is none.
bool linearIndexRange(double a0, double da, double lo, double hi, std::int64_t n, std::int64_t jMin,
                      std::int64_t jMax, std::int64_t& jLo, std::int64_t& jHi);

}  // namespace qv
