// The stock height map: creation, lookups, the rapid collision test and sweeping move lists.
#include "nc/StockHeightmap.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/CAMError.h"
#include "nc/StampBatch.h"

namespace qv {

namespace {

// Coordinates beyond this (mm) cannot come from a real program; such points are skipped like NaN, which
// also keeps every stamp count and index within exact double and 64-bit range.
constexpr double kMaxCoordinate = 1e9;
constexpr std::string_view kSimulationProgress = "Symulacja zbierania materiału…";

bool usable(const V& p) {
    return std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate &&
           std::fabs(p.z) <= kMaxCoordinate;
}

// Smallest squared distance from p to the centres of cells a..b (double indices, a <= b) along an axis.
double nearestCentre2(double origin, double cell, double p, double a, double b) {
    const double guess = std::clamp(std::floor((p - origin) / cell), a, b);
    double best = HUGE_VAL;
    for (double i = std::max(guess - 1, a); i <= std::min(guess + 1, b); i += 1) {
        const double d = cellCentre(origin, cell, i) - p;
        best = std::min(best, d * d);
    }
    return best;
}

}  // namespace

namespace {

// The cell side and the columns and rows of a block's grid; throws the constructor's refusals.
struct GridSize {
    double side, columns, rows;
};

GridSize gridSize(double minX, double minY, double maxX, double maxY, double top, double bottom, std::int64_t maxCells) {
    const bool finite = std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY) &&
                        std::isfinite(top) && std::isfinite(bottom);
    if (!finite || !(minX < maxX) || !(minY < maxY) || !(bottom < top)) throw CAMError("Nieprawidłowe wymiary materiału.");
    const double width = maxX - minX, depth = maxY - minY;
    const double aimed = static_cast<double>(std::max<std::int64_t>(maxCells, 1000));
    const double side = std::max(std::sqrt(width * depth / aimed), 0.05);
    const double columns = std::max(std::ceil(width / side), 2.0);
    const double rows = std::max(std::ceil(depth / side), 2.0);
    // NaN (a rectangle too large for double arithmetic) fails the test as well.
    if (!(columns * rows <= 2.0 * static_cast<double>(maxCells))) throw CAMError(std::string(simulationAreaMessage));
    return {side, columns, rows};
}

}  // namespace

void StockHeightmap::check(double minX, double minY, double maxX, double maxY, double top, double bottom,
                           std::int64_t maxCells) {
    gridSize(minX, minY, maxX, maxY, top, bottom, maxCells);
}

StockHeightmap::StockHeightmap(double minX_, double minY_, double maxX, double maxY, double top_, double bottom_,
                               std::int64_t maxCells) {
    const auto [side, columns, rows] = gridSize(minX_, minY_, maxX, maxY, top_, bottom_, maxCells);
    minX = minX_;
    minY = minY_;
    cell = side;
    nx = static_cast<std::int64_t>(columns);
    ny = static_cast<std::int64_t>(rows);
    top = top_;
    bottom = bottom_;
    h.assign(static_cast<std::size_t>(nx * ny), static_cast<float>(top));
}

double StockHeightmap::height(std::int64_t ix, std::int64_t iy) const {
    QV_ASSERT(ix >= 0 && ix < nx && iy >= 0 && iy < ny);
    return h[static_cast<std::size_t>(iy * nx + ix)];
}

double StockHeightmap::surface(double x, double y) const {
    const double fx = std::floor((x - minX) / cell), fy = std::floor((y - minY) / cell);
    if (!(fx >= 0 && fx < static_cast<double>(nx) && fy >= 0 && fy < static_cast<double>(ny))) return top;
    return h[static_cast<std::size_t>(static_cast<std::int64_t>(fy) * nx + static_cast<std::int64_t>(fx))];
}

std::int64_t StockHeightmap::throughCells() const {
    const float limit = static_cast<float>(bottom) + 0.000001f;
    return std::count_if(h.begin(), h.end(), [limit](float v) { return v <= limit; });
}

double StockHeightmap::maxAround(double x, double y, double r) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return top;
    if (!(r >= 0)) r = 0;
    const double reach = r + cell, reach2 = reach * reach;
    // The box of cells, as doubles so that no index is cast before it is clamped.
    const double bx0 = std::floor((x - r - minX) / cell), bx1 = std::floor((x + r - minX) / cell);
    const double by0 = std::floor((y - r - minY) / cell), by1 = std::floor((y + r - minY) / cell);
    const double lastX = static_cast<double>(nx - 1), lastY = static_cast<double>(ny - 1);

    bool any = false;
    double best = -HUGE_VAL;
    if (bx1 >= 0 && bx0 <= lastX && by1 >= 0 && by0 <= lastY) {
        const std::int64_t ix0 = clampIndex(bx0, 0, nx - 1), ix1 = clampIndex(bx1, 0, nx - 1);
        const std::int64_t iy0 = clampIndex(by0, 0, ny - 1), iy1 = clampIndex(by1, 0, ny - 1);
        for (std::int64_t iy = iy0; iy <= iy1; ++iy) {
            const double dy = cellCentre(minY, cell, static_cast<double>(iy)) - y;
            std::int64_t lo = 0, hi = -1;
            if (!cellSpan(minX, cell, x, dy * dy, reach2, ix0, ix1, lo, hi)) continue;
            const float* row = h.data() + iy * nx;
            float m = row[lo];
            for (std::int64_t i = lo + 1; i <= hi; ++i) m = std::max(m, row[i]);
            best = any ? std::max(best, static_cast<double>(m)) : static_cast<double>(m);
            any = true;
        }
    }
    // Box cells outside the grid count as top: it is enough to find one whose centre is in reach. The
    // outside part is at most four index rectangles; in each, the nearest centre is separable in x and y.
    auto outsideInReach = [&](double ax, double bx, double ay, double by) {
        if (ax > bx || ay > by) return false;
        return nearestCentre2(minX, cell, x, ax, bx) + nearestCentre2(minY, cell, y, ay, by) <= reach2;
    };
    const double inX0 = std::max(bx0, 0.0), inX1 = std::min(bx1, lastX);
    const bool outside = outsideInReach(bx0, std::min(bx1, -1.0), by0, by1) ||
                         outsideInReach(std::max(bx0, lastX + 1), bx1, by0, by1) ||
                         outsideInReach(inX0, inX1, by0, std::min(by1, -1.0)) ||
                         outsideInReach(inX0, inX1, std::max(by0, lastY + 1), by1);
    if (outside) {
        best = any ? std::max(best, top) : top;
        any = true;
    }
    return any ? best : top;
}

bool StockHeightmap::rapidHitsStock(const V& a, const V& b, double radius) const {
    if (!usable(a) || !usable(b)) return false;
    if (!(radius >= 0) || !std::isfinite(radius)) radius = 0;
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const std::int64_t n = static_cast<std::int64_t>(std::max(std::ceil(length / std::max(cell, 0.05)), 1.0));
    const StampSeries line = StampSeries::between(a, b, n);
    auto below = [&](std::int64_t j, double stock) {
        double x, y, z;
        line.point(j, x, y, z);
        return z < stock - 0.000001;
    };
    // Samples whose box of cells cannot reach the grid see only top there; z is monotonic along the move,
    // so those runs of samples are decided by their ends.
    std::int64_t jc = 0, jd = -1;
    if (!line.reaching(*this, radius, 0, nx - 1, 0, ny - 1, jc, jd)) return below(0, top) || below(n, top);
    if (jc > 0 && (below(0, top) || below(jc - 1, top))) return true;
    if (jd < n && (below(jd + 1, top) || below(n, top))) return true;
    for (std::int64_t j = jc; j <= jd; ++j) {
        double x, y, z;
        line.point(j, x, y, z);
        if (z < maxAround(x, y, radius) - 0.000001) return true;
    }
    return false;
}

void StockHeightmap::stamp(double x, double y, double z, const StockSimTool& tool) {
    const std::optional<StampCutter> cutter = StampCutter::of(tool);
    if (!cutter) return;
    if (!(z < top)) return;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (z < bottom) spoilboardDepth = std::max(spoilboardDepth, bottom - z);
    applyStamp(*this, *cutter, x, y, z, 0, nx - 1, 0, ny - 1);
}

// Feed moves are collected and applied in batches: heights are an order-free minimum over stamps, so
// they only need to be complete when something reads them (a rapid that may pass through material, a
// cancellation, the end). The counters are kept aside until the end: the threads applying stamps read
// the map's other fields meanwhile, and a write next to them for every move would slow them down.
void StockHeightmap::cut(const std::vector<Move>& moves, const StockSimTool& tool, const RunControl& run) {
    if (moves.size() < 2) return;
    const std::optional<StampCutter> cutter = StampCutter::of(tool);
    const StampCutter noCutter;
    std::int64_t rapidHits = 0, feedMoves = 0;
    double depth = spoilboardDepth;
    StampBatch batch(*this, cutter ? *cutter : noCutter, run);
    const auto finish = [&] {
        batch.flush();
        rapidsInMaterial += rapidHits;
        cuttingMoves += feedMoves;
        spoilboardDepth = depth;
    };
    const double radius = tool.diameter * 0.5;

    V prev = moves[0].p;
    bool havePrev = usable(prev);
    std::optional<V> lastStamp;  // the last stamped point; stamping it again changes nothing
    for (std::size_t i = 1; i < moves.size(); ++i) {
        if ((i - 1) % 4096 == 0) {
            if (run.isCancelled()) {
                finish();
                return;
            }
            if (i > 1) run.report(static_cast<double>(i - 1) / static_cast<double>(moves.size() - 1), kSimulationProgress);
        }
        const Move& move = moves[i];
        const V cur = move.p;
        if (!usable(cur)) continue;
        if (!havePrev) {
            prev = cur;
            havePrev = true;
            continue;
        }
        const double length = std::hypot(cur.x - prev.x, cur.y - prev.y);
        if (move.rapid) {
            const bool across = length > 0.000001 && std::min(prev.z, cur.z) < top - 0.000001;
            const bool descends = cur.z < prev.z - 0.000000001 && cur.z < top - 0.000001;
            if (across || descends) {
                batch.flush();
                const bool hit = (descends && cur.z < surface(cur.x, cur.y) - 0.000001) ||
                                 (across && rapidHitsStock(prev, cur, radius));
                if (hit) ++rapidHits;
            }
        } else if (std::min(prev.z, cur.z) < top) {
            ++feedMoves;
            if (cutter) {
                StampSeries s = StampSeries::between(
                    prev, cur, static_cast<std::int64_t>(std::max(std::ceil(length / (cell * 0.5)), 1.0)));
                s.jFirst = lastStamp && lastStamp->x == prev.x && lastStamp->y == prev.y && lastStamp->z == prev.z
                               ? 1 : 0;
                // The stamp depth is monotonic along the move: the deepest stamp is one of the ends.
                double x, y, zFirst;
                s.point(s.jFirst, x, y, zFirst);
                const double deepest = std::min(zFirst, cur.z);
                if (deepest < bottom) depth = std::max(depth, bottom - deepest);
                batch.add(s);
                lastStamp = cur;
            }
        }
        prev = cur;
    }
    finish();
}

}  // namespace qv
