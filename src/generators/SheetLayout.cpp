// The sheet grid rule and raster nesting by true shape.
#include "generators/SheetLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"

namespace qv {

namespace {

// Grid counts are capped here: far above any real layout, far below overflow of their product.
constexpr double maxCount = 1e9;

std::int64_t countAlong(double usable, double pitch) {
    if (!(pitch > 0)) return 0;
    const double n = std::floor(usable / pitch + 1e-9);
    if (!(n > 0)) return 0;  // negative or NaN
    return static_cast<std::int64_t>(std::min(n, maxCount));
}

std::pair<std::int64_t, std::int64_t> fit(double pw, double ph, double width, double height, double margin,
                                          double gap) {
    const std::int64_t cols = pw > 0 ? countAlong(width - 2 * margin + gap, pw + gap) : 0;
    const std::int64_t rows = ph > 0 ? countAlong(height - 2 * margin + gap, ph + gap) : 0;
    return {cols, rows};
}

// One turned outline as cell runs: rows from bottom to top, each a sorted list of disjoint inclusive
// (first, last) column runs.
struct Mask {
    std::vector<std::vector<std::pair<int, int>>> rows;
    int w = 1;
    int h = 1;
    V lo;
    int q = 0;
};

// The mask of the outline turned by q quarters, or none when it is larger than N × M cells (the sheet),
// so that an outline far larger than the sheet is never rasterised.
std::optional<Mask> buildMask(const std::vector<std::vector<V>>& outline, int q, double c, int N, int M) {
    std::vector<std::vector<V>> rings;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& ring : outline) {
        auto& turned = rings.emplace_back();
        for (const V& p : ring) {
            const V r = rotated(p, q);
            minX = std::min(minX, r.x), minY = std::min(minY, r.y);
            maxX = std::max(maxX, r.x), maxY = std::max(maxY, r.y);
            turned.push_back(r);
        }
    }
    Mask mask;
    mask.q = q;
    mask.lo = V(minX, minY);
    const double cellsX = std::ceil((maxX - minX) / c - 1e-9), cellsY = std::ceil((maxY - minY) / c - 1e-9);
    if (!(cellsX <= N) || !(cellsY <= M)) return std::nullopt;
    mask.w = std::max(static_cast<int>(cellsX), 1);
    mask.h = std::max(static_cast<int>(cellsY), 1);
    if (mask.w > N || mask.h > M) return std::nullopt;
    mask.rows.resize(mask.h);

    std::vector<std::pair<double, double>> intervals;
    std::vector<double> crossings;
    for (int i = 0; i < mask.h; ++i) {
        const double y0 = minY + i * c;
        const double y1 = y0 + c;
        intervals.clear();
        // Scan lines through the band give the filled inside.
        for (double s : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const double line = y0 + s * c;
            crossings.clear();
            for (const auto& ring : rings) {
                for (size_t e = 0; e < ring.size(); ++e) {
                    const V& a = ring[e];
                    const V& b = ring[(e + 1) % ring.size()];
                    if ((a.y > line) == (b.y > line)) continue;
                    crossings.push_back(a.x + (line - a.y) * (b.x - a.x) / (b.y - a.y));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) intervals.emplace_back(crossings[k], crossings[k + 1]);
        }
        // Every edge reaching into the band covers its own x-extent there, so thin features and the
        // boundary itself always mark their cells.
        for (const auto& ring : rings) {
            for (size_t e = 0; e < ring.size(); ++e) {
                const V& a = ring[e];
                const V& b = ring[(e + 1) % ring.size()];
                const double lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
                if (!(y0 <= highY && y1 >= lowY)) continue;
                if (highY - lowY < 1e-12) {
                    intervals.emplace_back(std::min(a.x, b.x), std::max(a.x, b.x));
                    continue;
                }
                const auto xAt = [&](double y) { return a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y); };
                const double xa = xAt(std::max(y0, lowY)), xb = xAt(std::min(highY, y1));
                intervals.emplace_back(std::min(xa, xb), std::max(xa, xb));
            }
        }
        std::vector<std::pair<int, int>> runs;
        for (const auto& [x0, x1] : intervals) {
            const double first = std::max(0.0, std::floor((x0 - minX) / c));
            const double last = std::min(std::ceil((x1 - minX) / c) - 1, static_cast<double>(mask.w - 1));
            if (!(last >= first)) continue;
            runs.emplace_back(static_cast<int>(first), static_cast<int>(last));
        }
        std::sort(runs.begin(), runs.end());
        auto& merged = mask.rows[i];
        for (const auto& run : runs) {
            if (!merged.empty() && run.first <= merged.back().second + 1)
                merged.back().second = std::max(merged.back().second, run.second);
            else
                merged.push_back(run);
        }
    }
    return mask;
}

// The occupancy raster: one bit per cell, 64 cells per word, one word row per cell row.
class Occupancy {
public:
    Occupancy(int columns, int rows) : words_((columns + 63) / 64), bits_(static_cast<size_t>(words_) * rows, 0) {}

    // Cells first … last of the row are all free.
    bool free(int row, int first, int last) const {
        const std::uint64_t* line = &bits_[static_cast<size_t>(row) * words_];
        for (int word = first / 64; word <= last / 64; ++word)
            if (line[word] & span(word, first, last)) return false;
        return true;
    }

    void mark(int row, int first, int last) {
        std::uint64_t* line = &bits_[static_cast<size_t>(row) * words_];
        for (int word = first / 64; word <= last / 64; ++word) line[word] |= span(word, first, last);
    }

private:
    int words_;
    std::vector<std::uint64_t> bits_;

    // The bits of word that lie within first … last.
    static std::uint64_t span(int word, int first, int last) {
        const int lo = std::max(first - word * 64, 0);
        const int hi = std::min(last - word * 64, 63);
        const std::uint64_t upTo = hi == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (hi + 1)) - 1;
        return upTo & ~((std::uint64_t(1) << lo) - 1);
    }
};

bool fitsAt(const Occupancy& grid, const Mask& mask, int r, int k) {
    for (int i = 0; i < mask.h; ++i)
        for (const auto& [first, last] : mask.rows[i])
            if (!grid.free(r + i, k + first, k + last)) return false;
    return true;
}

}  // namespace

SheetLayout sheetLayout(double pieceWidth, double pieceHeight, double sheetWidth, double sheetHeight,
                        double margin, double gap, bool allowRotate) {
    const auto [c1, r1] = fit(pieceWidth, pieceHeight, sheetWidth, sheetHeight, margin, gap);
    if (!allowRotate) return {c1, r1, false};
    const auto [c2, r2] = fit(pieceHeight, pieceWidth, sheetWidth, sheetHeight, margin, gap);
    if (c2 * r2 > c1 * r1) return {c2, r2, true};
    return {c1, r1, false};
}

V rotated(const V& p, int q) {
    switch (((q % 4) + 4) % 4) {
        case 1: return V(-p.y, p.x);
        case 2: return V(-p.x, -p.y);
        case 3: return V(p.y, -p.x);
        default: return V(p.x, p.y);
    }
}

std::optional<std::vector<std::vector<V>>> outline(const Project& project, const std::set<std::string>& ids) {
    Geometry::Rings contours;
    for (const Shape& shape : project.shapes()) {
        if (!shape.closed() || !ids.contains(shape.id())) continue;
        try {
            std::vector<V> contour = Geometry::source(shape);
            if (contour.size() >= 3) contours.push_back(std::move(contour));
        } catch (const CAMError&) {
            // An object without a usable contour does not take part in the nesting outline.
        }
    }
    if (contours.empty()) return std::nullopt;
    // The kernel reads each input set by even-odd parity, so overlapping objects united in one call would
    // cancel where they overlap and copies could be nested into the part. Each contour is united in turn
    // with the outer rings so far (disjoint, so parity is exact); holes never change the outer rings.
    std::vector<std::vector<V>> outer;
    for (const std::vector<V>& contour : contours) {
        std::vector<GeometryRing> united = outer.empty() ? Geometry::boolean({contour}, {}, 1)
                                                         : Geometry::boolean(outer, {contour}, 1);
        outer.clear();
        for (GeometryRing& ring : united)
            if (ring.depth == 0) outer.push_back(std::move(ring.points));
    }
    if (outer.empty()) return std::nullopt;
    return outer;
}

std::vector<ShapePlacement> shapeLayout(const std::vector<std::vector<V>>& outlineRings, double sheetWidth,
                                        double sheetHeight, double margin, double gap, bool allowRotate,
                                        std::int64_t limit) {
    std::vector<std::vector<V>> grown = outlineRings;
    if (gap > 1e-9) {
        grown.clear();
        for (GeometryRing& ring : Geometry::offset(outlineRings, gap / 2))
            if (ring.depth == 0) grown.push_back(std::move(ring.points));
    }
    const double W = sheetWidth - 2 * margin + gap;
    const double H = sheetHeight - 2 * margin + gap;
    bool any = false;
    for (const auto& ring : grown) any = any || !ring.empty();
    if (!any || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H)) return {};

    const double c = std::max(std::max(W, H) / 900, 0.25);
    const int N = static_cast<int>(std::floor(W / c + 1e-9));
    const int M = static_cast<int>(std::floor(H / c + 1e-9));
    Occupancy grid(static_cast<int>(std::ceil(W / c)), static_cast<int>(std::ceil(H / c)));

    std::vector<Mask> masks;
    for (int q = 0; q < (allowRotate ? 4 : 1); ++q)
        if (auto mask = buildMask(grown, q, c, N, M)) masks.push_back(std::move(*mask));
    // Where each mask's next scan starts: cells are never freed, so no earlier position can become free.
    std::vector<std::pair<int, int>> resume(masks.size(), {0, 0});

    const std::int64_t wanted = limit >= 1 ? limit : 2000;
    const double x0 = margin - gap / 2, y0 = margin - gap / 2;
    std::vector<ShapePlacement> placements;
    while (static_cast<std::int64_t>(placements.size()) < wanted) {
        int best = -1, bestRow = 0, bestCol = 0;
        for (size_t m = 0; m < masks.size(); ++m) {
            const Mask& mask = masks[m];
            auto& [r, k] = resume[m];
            bool found = false;
            for (; r <= M - mask.h && !found; ++r) {
                // A later mask only needs a strictly better (lower, then further left) position.
                if (best >= 0 && r > bestRow) break;
                for (; k <= N - mask.w; ++k) {
                    if (best >= 0 && r == bestRow && k >= bestCol) break;
                    if (fitsAt(grid, mask, r, k)) {
                        found = true;
                        break;
                    }
                }
                if (found) break;
                if (best >= 0 && r == bestRow) break;  // stopped at the best position: resume here
                k = 0;
            }
            if (found) best = static_cast<int>(m), bestRow = r, bestCol = k;
        }
        if (best < 0) break;
        const Mask& mask = masks[best];
        for (int i = 0; i < mask.h; ++i)
            for (const auto& [first, last] : mask.rows[i]) grid.mark(bestRow + i, bestCol + first, bestCol + last);
        placements.push_back({mask.q, V(x0 + bestCol * c - mask.lo.x, y0 + bestRow * c - mask.lo.y)});
    }
    return placements;
}

}  // namespace qv
