// Exact cutter kernels over row spans and the tile-parallel application of stamp series.
#include "nc/StampBatch.h"
#include "platform/ThreadBudget.h"
#include "tools/CutterShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr int kBandsPerThread = 4;            // row bands per thread, taken in turn by whoever is free
constexpr double kParallelWork = 1 << 16;      // fewer cell visits than this run on the calling thread
constexpr std::size_t kMaxPending = 1 << 17;   // series held before they are applied anyway
constexpr std::int64_t kSweepMinStamps = 4;    // equal-depth series this long take the nearest stamp
constexpr std::int64_t kBlock = 16;            // cells per side of a block with a known ceiling

// Cutter height over a cell centre at squared distance d2 from the tip (x, y, z); false when the cell
// is left alone (a ball or V flank at or above top).
inline bool toolHeight(const StampCutter& c, double z, double d2, double top, double& t) {
    switch (c.shape) {
        case StampCutter::Shape::flat:
            t = z;
            return true;
        case StampCutter::Shape::ball:
            t = z + c.r - std::sqrt(std::max(c.r2 - d2, 0.0));
            return t < top;
        case StampCutter::Shape::v:
            t = z + std::sqrt(d2) * c.k;
            return t < top;
    }
    return false;
}

// Lowers the cells lo..hi of one row that lie within the tool's circle (d2 = dx^2 + dy2 <= r2, the test
// cellSpan makes) to the cutter; the others are left alone. Flat rows must be exact spans. Ball and V
// heights are computed in double precision a chunk at a time (a cell outside the circle, or a flank at or
// above top, becomes +inf, which lowers nothing), then merged into the floats; both loops vectorise, with
// wider vectors where the processor has them (the same correctly rounded operations, never fused, so every
// width gives the same heights). A chunk's heights are computed in whole groups of 8 cells, the extra
// ones never merged. ThreadSanitizer builds take the default width only: the dispatch resolver runs before
// the sanitizer's runtime is ready.
#if defined(__SANITIZE_THREAD__)
#define QV_ROW_WIDTHS
#else
#define QV_ROW_WIDTHS __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
QV_ROW_WIDTHS
void cutRow(float* row, std::int64_t lo, std::int64_t hi, double minX, double cell, double x, double dy2,
            const StampCutter& c, double z, double top, float fb) {
    if (c.shape == StampCutter::Shape::flat) {
        const float v = std::max(fb, static_cast<float>(z));
        for (std::int64_t i = lo; i <= hi; ++i) row[i] = std::min(row[i], v);
        return;
    }
    constexpr int kChunk = 64;
    double heights[kChunk];
    const bool ball = c.shape == StampCutter::Shape::ball;
    const double zr = z + c.r, r2 = c.r2, k = c.k;
    for (std::int64_t start = lo; start <= hi; start += kChunk) {
        const int count = static_cast<int>(std::min<std::int64_t>(kChunk, hi - start + 1));
        const int groups = (count + 7) / 8;
        const double base = static_cast<double>(start);  // base + j is exact: indices stay below 2^53
        if (ball) {
            for (int j = 0; j < groups * 8; ++j) {
                const double dx = cellCentre(minX, cell, base + static_cast<double>(j)) - x;
                const double d2 = dx * dx + dy2;
                const double t = zr - std::sqrt(r2 - d2);  // not a number outside the circle
                heights[j] = d2 <= r2 && t < top ? t : HUGE_VAL;
            }
        } else {
            for (int j = 0; j < groups * 8; ++j) {
                const double dx = cellCentre(minX, cell, base + static_cast<double>(j)) - x;
                const double d2 = dx * dx + dy2;
                const double t = z + std::sqrt(d2) * k;
                heights[j] = d2 <= r2 && t < top ? t : HUGE_VAL;
            }
        }
        float* out = row + start;
        for (int j = 0; j < count; ++j) {
            const float v = std::max(fb, static_cast<float>(heights[j]));
            out[j] = std::min(out[j], v);
        }
    }
}

}  // namespace

bool cellSpan(double origin, double cell, double p, double off2, double r2, std::int64_t cLo, std::int64_t cHi,
              std::int64_t& lo, std::int64_t& hi) {
    if (!(off2 <= r2) || cLo > cHi) return false;
    const double w = std::sqrt(r2 - off2);
    // An estimate within one cell (clamped, then truncated), corrected by testing its ends with the exact
    // expression.
    const double scale = 1 / cell;
    lo = clampIndex((p - w - origin) * scale - 0.5, cLo, cHi);
    hi = clampIndex((p + w - origin) * scale - 0.5, cLo, cHi);
    auto inside = [&](std::int64_t i) {
        const double d = cellCentre(origin, cell, static_cast<double>(i)) - p;
        return d * d + off2 <= r2;
    };
    while (lo > cLo && inside(lo - 1)) --lo;
    while (lo <= hi && !inside(lo)) ++lo;
    while (hi < cHi && inside(hi + 1)) ++hi;
    while (hi >= lo && !inside(hi)) --hi;
    return lo <= hi;
}

std::optional<StampCutter> StampCutter::of(const StockSimTool& tool) {
    const double r = tool.diameter * 0.5;
    if (!(std::isfinite(r) && r > 0)) return std::nullopt;
    StampCutter c;
    c.r = r;
    c.r2 = r * r;
    if (tool.vAngle) {
        double a = *tool.vAngle;
        if (!(a < 179)) a = 179;
        if (a < 1) a = 1;
        c.shape = Shape::v;
        c.k = 1.0 / CutterShape::flankSpread(a);
    } else if (tool.ball) {
        c.shape = Shape::ball;
    }
    return c;
}

bool linearIndexRange(double a0, double da, double lo, double hi, std::int64_t n, std::int64_t jMin,
                      std::int64_t jMax, std::int64_t& jLo, std::int64_t& jHi) {
    if (jMin > jMax) return false;
    if (da == 0) {
        if (!(a0 >= lo && a0 <= hi)) return false;
        jLo = jMin, jHi = jMax;
        return true;
    }
    const double nD = static_cast<double>(n);
    double t1 = (lo - a0) / da * nD, t2 = (hi - a0) / da * nD;
    if (t1 > t2) std::swap(t1, t2);
    const double a = std::floor(t1) - 1, b = std::ceil(t2) + 1;
    if (!(a <= static_cast<double>(jMax) && b >= static_cast<double>(jMin))) return false;
    jLo = clampIndex(a, jMin, jMax);
    jHi = clampIndex(b, jMin, jMax);
    return jLo <= jHi;
}

bool StampSeries::reaching(const StockHeightmap& map, double r, std::int64_t cx0, std::int64_t cx1,
                           std::int64_t cy0, std::int64_t cy1, std::int64_t& jLo, std::int64_t& jHi) const {
    const double cell = map.cell;
    const double bx0 = map.minX + static_cast<double>(cx0) * cell - r - cell;
    const double bx1 = map.minX + static_cast<double>(cx1 + 1) * cell + r + cell;
    const double by0 = map.minY + static_cast<double>(cy0) * cell - r - cell;
    const double by1 = map.minY + static_cast<double>(cy1 + 1) * cell + r + cell;
    std::int64_t a = 0, b = -1;
    return linearIndexRange(x0, x1 - x0, bx0, bx1, n, jFirst, jLast, a, b) &&
           linearIndexRange(y0, y1 - y0, by0, by1, n, a, b, jLo, jHi);
}

void applyStamp(StockHeightmap& map, const StampCutter& cutter, double x, double y, double z,
                std::int64_t ix0, std::int64_t ix1, std::int64_t iy0, std::int64_t iy1) {
    std::int64_t ylo = 0, yhi = -1;
    if (!cellSpan(map.minY, map.cell, y, 0.0, cutter.r2, iy0, iy1, ylo, yhi)) return;
    const float fb = static_cast<float>(map.bottom);
    const double scale = 1 / map.cell;
    for (std::int64_t iy = ylo; iy <= yhi; ++iy) {
        const double dy = cellCentre(map.minY, map.cell, static_cast<double>(iy)) - y;
        const double dy2 = dy * dy;
        std::int64_t lo = 0, hi = -1;
        if (cutter.shape == StampCutter::Shape::flat) {
            if (!cellSpan(map.minX, map.cell, x, dy2, cutter.r2, ix0, ix1, lo, hi)) continue;
        } else {
            // The estimate of cellSpan, which is within a cell, widened: cutRow skips the cells outside.
            const double w = std::sqrt(std::max(cutter.r2 - dy2, 0.0));
            lo = std::max(clampIndex((x - w - map.minX) * scale - 0.5, ix0, ix1) - 2, ix0);
            hi = std::min(clampIndex((x + w - map.minX) * scale - 0.5, ix0, ix1) + 2, ix1);
        }
        cutRow(map.h.data() + iy * map.nx, lo, hi, map.minX, map.cell, x, dy2, cutter, z, map.top, fb);
    }
}

StampBatch::StampBatch(StockHeightmap& map, const StampCutter& cutter, const RunControl& run)
    : map_(map),
      cutter_(cutter),
      run_(run),
      blocksX_((map.nx + kBlock - 1) / kBlock),
      blocksY_((map.ny + kBlock - 1) / kBlock) {}

// Whether the series may lower a cell: some block under it has a ceiling above the lowest value the tool
// can write there (its deepest tip, kept at bottom). Ball and V heights never fall below the tip; the
// margin covers their rounding.
bool StampBatch::canLower(const StampSeries& s) {
    if (ceiling_.empty()) {
        ceiling_.assign(static_cast<std::size_t>(blocksX_ * blocksY_), 0.0f);
        stale_.assign(ceiling_.size(), 1);
        staleList_.resize(ceiling_.size());
        for (std::size_t i = 0; i < staleList_.size(); ++i) staleList_[i] = static_cast<std::int64_t>(i);
        refreshCeilings();
    }
    double xa, ya, za, xb, yb, zb;
    s.point(s.jFirst, xa, ya, za);
    s.point(s.jLast, xb, yb, zb);
    double tip = std::min(za, zb);
    if (cutter_.shape != StampCutter::Shape::flat) tip -= 1e-9 * (1 + std::fabs(tip) + cutter_.r);
    const float lowest = std::max(static_cast<float>(map_.bottom), static_cast<float>(tip));
    for (std::int64_t by = s.iy0 / kBlock; by <= s.iy1 / kBlock; ++by)
        for (std::int64_t bx = s.ix0 / kBlock; bx <= s.ix1 / kBlock; ++bx)
            if (!(ceiling_[static_cast<std::size_t>(by * blocksX_ + bx)] <= lowest)) return true;
    return false;
}

// Recomputes the ceilings of the blocks written since they were last computed.
void StampBatch::refreshCeilings() {
    const std::int64_t count = static_cast<std::int64_t>(staleList_.size());
    const ThreadLease leased = lease(run_, count > 64 ? static_cast<std::size_t>(count) : 1);
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(dynamic, 16) num_threads(threads) if (threads > 1)
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t block = staleList_[static_cast<std::size_t>(k)];
        const std::int64_t bx = block % blocksX_, by = block / blocksX_;
        const std::int64_t x0 = bx * kBlock, x1 = std::min(x0 + kBlock, map_.nx);
        const std::int64_t y0 = by * kBlock, y1 = std::min(y0 + kBlock, map_.ny);
        float m = -HUGE_VALF;
        for (std::int64_t iy = y0; iy < y1; ++iy) {
            const float* row = map_.h.data() + iy * map_.nx;
            for (std::int64_t ix = x0; ix < x1; ++ix) m = std::max(m, row[ix]);
        }
        ceiling_[static_cast<std::size_t>(block)] = m;
        stale_[static_cast<std::size_t>(block)] = 0;
    }
    staleList_.clear();
}

// Cells the series may visit: its box once for a sweep, else the tool's square per stamp.
double StampBatch::seriesWork(const StampSeries& s) const {
    const double r = cutter_.r, cell = map_.cell;
    const double area = static_cast<double>(s.ix1 - s.ix0 + 1) * static_cast<double>(s.iy1 - s.iy0 + 1);
    if (s.sweep) return area;
    const double foot = (2 * r / cell + 2) * (2 * r / cell + 2);
    return std::min(area, foot) * static_cast<double>(s.jLast - s.jFirst + 1);
}

bool StampBatch::add(StampSeries s) {
    const double r = cutter_.r, cell = map_.cell;
    // Only stamps whose circle can reach a cell centre of the grid matter.
    std::int64_t c = 0, d = -1;
    if (!s.reaching(map_, r, 0, map_.nx - 1, 0, map_.ny - 1, c, d)) return false;
    s.jFirst = c;
    s.jLast = d;
    s.sweep = s.z0 == s.z1 && s.jLast - s.jFirst + 1 >= kSweepMinStamps;

    double xa, ya, za, xb, yb, zb;
    s.point(s.jFirst, xa, ya, za);
    s.point(s.jLast, xb, yb, zb);
    s.ix0 = clampIndex(std::floor((std::min(xa, xb) - r - map_.minX) / cell) - 1, 0, map_.nx - 1);
    s.ix1 = clampIndex(std::floor((std::max(xa, xb) + r - map_.minX) / cell) + 1, 0, map_.nx - 1);
    s.iy0 = clampIndex(std::floor((std::min(ya, yb) - r - map_.minY) / cell) - 1, 0, map_.ny - 1);
    s.iy1 = clampIndex(std::floor((std::max(ya, yb) + r - map_.minY) / cell) + 1, 0, map_.ny - 1);

    if (!canLower(s)) return false;

    work_ += seriesWork(s);
    series_.push_back(s);
    if (series_.size() >= kMaxPending) flush();
    return true;
}

void StampBatch::apply(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0,
                       std::int64_t iy1) {
    ix0 = std::max(ix0, s.ix0), ix1 = std::min(ix1, s.ix1);
    iy0 = std::max(iy0, s.iy0), iy1 = std::min(iy1, s.iy1);
    if (ix0 > ix1 || iy0 > iy1) return;
    if (s.sweep) {
        applySweep(s, ix0, ix1, iy0, iy1);
        return;
    }
    // Only the stamps whose circle can reach the rectangle's cell centres; a single stamp is clipped to
    // the rectangle by the stamp itself.
    std::int64_t c = s.jFirst, d = s.jLast;
    if (c != d && !s.reaching(map_, cutter_.r, ix0, ix1, iy0, iy1, c, d)) return;
    for (std::int64_t j = c; j <= d; ++j) {
        double x, y, z;
        s.point(j, x, y, z);
        if (z < map_.top) applyStamp(map_, cutter_, x, y, z, ix0, ix1, iy0, iy1);
    }
}

// An equal-depth series: the cutter height over a cell only grows with the distance to the stamp, so
// each cell takes its nearest stamp: one of the two stamps around the cell's projection on the segment,
// compared with their exact points. Stamps are over a third of a cell apart here, so rounding can never
// make a third stamp nearer. Far fewer cell visits than stamping every half cell.
void StampBatch::applySweep(const StampSeries& s, std::int64_t ix0, std::int64_t ix1, std::int64_t iy0,
                            std::int64_t iy1) {
    const double r = cutter_.r, r2 = cutter_.r2, cell = map_.cell, minX = map_.minX, top = map_.top;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double scale = static_cast<double>(s.n) / (dx * dx + dy * dy);
    const float fb = static_cast<float>(map_.bottom);
    const double z = s.z0;
    for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
        const double cy = cellCentre(map_.minY, cell, static_cast<double>(iy));
        std::int64_t ja = 0, jb = -1;
        if (!linearIndexRange(s.y0, dy, cy - r - cell, cy + r + cell, s.n, s.jFirst, s.jLast, ja, jb)) continue;
        double xa, ya, za, xb, yb, zb;
        s.point(ja, xa, ya, za);
        s.point(jb, xb, yb, zb);
        const std::int64_t lo = clampIndex(std::floor((std::min(xa, xb) - r - minX) / cell - 0.5) - 1, ix0, ix1);
        const std::int64_t hi = clampIndex(std::ceil((std::max(xa, xb) + r - minX) / cell - 0.5) + 1, ix0, ix1);
        float* row = map_.h.data() + iy * map_.nx;
        for (std::int64_t ix = lo; ix <= hi; ++ix) {
            const double cx = cellCentre(minX, cell, static_cast<double>(ix));
            const double u = ((cx - s.x0) * dx + (cy - s.y0) * dy) * scale;
            // The nearest stamp is one of the two around the projection (clamped, then truncated: floor).
            const std::int64_t j0 = clampIndex(u, s.jFirst, s.jLast);
            double best = HUGE_VAL;
            for (std::int64_t j = j0; j <= std::min(j0 + 1, s.jLast); ++j) {
                double px, py, pz;
                s.point(j, px, py, pz);
                const double ex = cx - px, ey = cy - py;
                best = std::min(best, ex * ex + ey * ey);
            }
            if (!(best <= r2)) continue;
            double t;
            if (!toolHeight(cutter_, z, best, top, t)) continue;
            const float v = std::max(fb, static_cast<float>(t));
            if (v < row[ix]) row[ix] = v;
        }
    }
}

void StampBatch::flush() {
    if (series_.empty()) return;
    if (work_ < kParallelWork || run_.threadLimit() < 2) {
        for (const StampSeries& s : series_) apply(s, 0, map_.nx - 1, 0, map_.ny - 1);
    } else {
        // Bands of whole rows, cut so that each holds about the same share of the pending work. Bands own
        // disjoint cells and a cell's height is the minimum over the stamps, so the result does not depend
        // on which thread runs which band, nor on the bands.
        const ThreadLease leased = lease(run_, static_cast<std::size_t>(map_.ny));
        const int threads = static_cast<int>(leased.count());
        const std::int64_t bandCount = std::min<std::int64_t>(threads * kBandsPerThread, map_.ny);
        rowWork_.assign(static_cast<std::size_t>(map_.ny) + 1, 0.0);
        for (const StampSeries& s : series_) {
            const double rows = static_cast<double>(s.iy1 - s.iy0 + 1);
            const double perRow = seriesWork(s) / rows;
            rowWork_[static_cast<std::size_t>(s.iy0)] += perRow;
            rowWork_[static_cast<std::size_t>(s.iy1) + 1] -= perRow;
        }
        double total = 0, level = 0;
        for (std::int64_t iy = 0; iy < map_.ny; ++iy) {
            level += rowWork_[static_cast<std::size_t>(iy)];
            total += std::max(level, 0.0);
            rowWork_[static_cast<std::size_t>(iy)] = total;  // work of rows 0 .. iy
        }
        bandStart_.assign(static_cast<std::size_t>(bandCount) + 1, map_.ny);
        bandStart_[0] = 0;
        std::int64_t row = 0;
        for (std::int64_t b = 1; b < bandCount; ++b) {
            const double share = total * static_cast<double>(b) / static_cast<double>(bandCount);
            while (row < map_.ny && rowWork_[static_cast<std::size_t>(row)] < share) ++row;
            bandStart_[static_cast<std::size_t>(b)] = std::max(row, bandStart_[static_cast<std::size_t>(b) - 1]);
        }
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (std::int64_t b = 0; b < bandCount; ++b) {
            const std::int64_t y0 = bandStart_[static_cast<std::size_t>(b)];
            const std::int64_t y1 = bandStart_[static_cast<std::size_t>(b) + 1] - 1;
            if (y0 > y1) continue;
            for (const StampSeries& s : series_)
                if (s.iy1 >= y0 && s.iy0 <= y1) apply(s, 0, map_.nx - 1, y0, y1);
        }
    }
    for (const StampSeries& s : series_)
        for (std::int64_t by = s.iy0 / kBlock; by <= s.iy1 / kBlock; ++by)
            for (std::int64_t bx = s.ix0 / kBlock; bx <= s.ix1 / kBlock; ++bx) {
                const std::int64_t block = by * blocksX_ + bx;
                if (stale_[static_cast<std::size_t>(block)]) continue;
                stale_[static_cast<std::size_t>(block)] = 1;
                staleList_.push_back(block);
            }
    refreshCeilings();
    series_.clear();
    work_ = 0;
}

}  // namespace qv
