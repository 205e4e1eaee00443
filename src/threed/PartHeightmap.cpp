// The part height map: the stock block lowered by the extrusion features, rasterised at cell centres.
#include "threed/PartHeightmap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "document/Project.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {

namespace Extrude {

namespace {

struct Edge {
    V a, b;
    std::int64_t firstRow, lastRow;  // the rows whose centre line the edge crosses
};

// A row's centre line y, mm.
double rowY(const StockHeightmap& grid, std::int64_t k) { return grid.minY + grid.cell * (static_cast<double>(k) + 0.5); }

// The edge crosses the centre line y when y lies in [lower end, upper end): a horizontal edge never does.
bool crosses(const V& a, const V& b, double y) { return (y < b.y) != (y < a.y); }

// The edge's rows, exactly those whose centre line it crosses; none when there is no such row.
std::optional<Edge> edgeRows(const V& a, const V& b, const StockHeightmap& grid) {
    const double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    const double last = static_cast<double>(grid.ny - 1);
    // A candidate range one row wider on each side than the real one, clamped to the grid before it is
    // turned into integers; the exact test then trims it.
    const double from = std::clamp(std::ceil((lo - grid.minY) / grid.cell - 0.5) - 1, 0.0, last);
    const double to = std::clamp(std::floor((hi - grid.minY) / grid.cell - 0.5) + 1, 0.0, last);
    std::int64_t k0 = static_cast<std::int64_t>(from), k1 = static_cast<std::int64_t>(to);
    while (k0 <= k1 && !crosses(a, b, rowY(grid, k0))) ++k0;
    while (k1 >= k0 && !crosses(a, b, rowY(grid, k1))) --k1;
    if (k0 > k1) return std::nullopt;
    return Edge{a, b, k0, k1};
}

struct Span {
    std::int64_t row, c0, c1;
};

}  // namespace

CellMask fillWindow(const std::vector<std::vector<V>>& rings, const StockHeightmap& grid) {
    CellMask mask;
    if (grid.nx <= 0 || grid.ny <= 0) return mask;
    std::vector<Edge> edges;
    std::int64_t rowMin = std::numeric_limits<std::int64_t>::max(), rowMax = -1;
    for (const std::vector<V>& ring : rings) {
        if (ring.size() <= 2) continue;
        for (size_t i = 0; i < ring.size(); ++i) {
            if (auto edge = edgeRows(ring[i], ring[(i + 1) % ring.size()], grid)) {
                rowMin = std::min(rowMin, edge->firstRow);
                rowMax = std::max(rowMax, edge->lastRow);
                edges.push_back(*edge);
            }
        }
    }
    if (edges.empty()) return mask;

    // Crossings by row, each row's slice of one array (counted first, then filled).
    const std::int64_t rows = rowMax - rowMin + 1;
    std::vector<std::int64_t> start(static_cast<size_t>(rows) + 1, 0);
    for (const Edge& e : edges)
        for (std::int64_t k = e.firstRow; k <= e.lastRow; ++k) ++start[static_cast<size_t>(k - rowMin) + 1];
    for (std::int64_t r = 0; r < rows; ++r) start[static_cast<size_t>(r) + 1] += start[static_cast<size_t>(r)];
    std::vector<double> xs(static_cast<size_t>(start.back()));
    std::vector<std::int64_t> next(start.begin(), start.end() - 1);
    for (const Edge& e : edges) {
        for (std::int64_t k = e.firstRow; k <= e.lastRow; ++k) {
            const double y = rowY(grid, k);
            xs[static_cast<size_t>(next[static_cast<size_t>(k - rowMin)]++)] =
                e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
        }
    }

    // Pairs of sorted crossings mark the columns whose centres lie between them, ends included.
    std::vector<Span> spans;
    std::int64_t colMin = std::numeric_limits<std::int64_t>::max(), colMax = -1;
    const double lastColumn = static_cast<double>(grid.nx - 1);
    for (std::int64_t r = 0; r < rows; ++r) {
        auto first = xs.begin() + start[static_cast<size_t>(r)], end = xs.begin() + start[static_cast<size_t>(r) + 1];
        std::sort(first, end);
        for (auto it = first; end - it >= 2; it += 2) {
            const double c0 = std::max(std::ceil((it[0] - grid.minX) / grid.cell - 0.5), 0.0);
            const double c1 = std::min(std::floor((it[1] - grid.minX) / grid.cell - 0.5), lastColumn);
            if (!(c0 <= c1)) continue;
            const Span span{rowMin + r, static_cast<std::int64_t>(c0), static_cast<std::int64_t>(c1)};
            colMin = std::min(colMin, span.c0);
            colMax = std::max(colMax, span.c1);
            spans.push_back(span);
        }
    }
    if (spans.empty()) return mask;

    mask.c0 = colMin;
    mask.cols = colMax - colMin + 1;
    mask.r0 = spans.front().row;
    mask.rows = spans.back().row - mask.r0 + 1;
    mask.flags.assign(static_cast<size_t>(mask.cols * mask.rows), 0);
    for (const Span& s : spans) {
        std::uint8_t* row = mask.flags.data() + (s.row - mask.r0) * mask.cols;
        std::fill(row + (s.c0 - mask.c0), row + (s.c1 - mask.c0) + 1, std::uint8_t{1});
    }
    return mask;
}

std::vector<std::uint8_t> fill(const std::vector<std::vector<V>>& rings, const StockHeightmap& grid) {
    std::vector<std::uint8_t> flags(static_cast<size_t>(std::max<std::int64_t>(grid.nx * grid.ny, 0)), 0);
    const CellMask mask = fillWindow(rings, grid);
    for (std::int64_t r = 0; r < mask.rows; ++r)
        std::copy_n(mask.flags.begin() + r * mask.cols, mask.cols,
                    flags.begin() + (mask.r0 + r) * grid.nx + mask.c0);
    return flags;
}

}  // namespace Extrude

namespace {

// A height in single precision; values beyond its range are held at its largest magnitude.
float heightFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

// A feature with the outlines of its contours that exist.
struct PlacedFeature {
    ExtrudeFeature feature;
    std::vector<std::vector<V>> rings;
};

// Lowers every cell of the mask (restricted to where keep is false) to at most the level.
template <typename Keep>
void lowerMasked(StockHeightmap& map, const Extrude::CellMask& mask, float level, Keep keep) {
    for (std::int64_t r = 0; r < mask.rows; ++r) {
        const std::uint8_t* flags = mask.flags.data() + r * mask.cols;
        float* heights = map.h.data() + (mask.r0 + r) * map.nx + mask.c0;
        for (std::int64_t c = 0; c < mask.cols; ++c)
            if (flags[c] && !keep(mask.c0 + c, mask.r0 + r)) heights[c] = std::min(heights[c], level);
    }
}

// Carves a model's relief into the part: every cell whose centre lies over the relief and that still
// stands above the bottom goes down to the relief's height there, never below the bottom.
void carveRelief(StockHeightmap& map, const Relief& relief, float bottom) {
    QV_ASSERT(relief.nx >= 0 && relief.ny >= 0 && relief.z.size() == static_cast<size_t>(relief.nx) * relief.ny);
    // The relief column over each map column and the relief row under each map row, -1 outside it.
    auto index = [](double centre, double origin, double cell, int count) -> std::int64_t {
        const double i = std::floor((centre - origin) / cell);
        return i >= 0 && i < count ? static_cast<std::int64_t>(i) : -1;
    };
    std::vector<std::int64_t> columns(static_cast<size_t>(map.nx));
    for (std::int64_t c = 0; c < map.nx; ++c)
        columns[static_cast<size_t>(c)] =
            index(map.minX + map.cell * (static_cast<double>(c) + 0.5), relief.minX, relief.cell, relief.nx);
    for (std::int64_t r = 0; r < map.ny; ++r) {
        const std::int64_t ry =
            index(map.minY + map.cell * (static_cast<double>(r) + 0.5), relief.minY, relief.cell, relief.ny);
        if (ry < 0) continue;
        const float* reliefRow = relief.z.data() + ry * relief.nx;
        float* row = map.h.data() + r * map.nx;
        for (std::int64_t c = 0; c < map.nx; ++c) {
            const std::int64_t rx = columns[static_cast<size_t>(c)];
            if (rx >= 0 && row[c] > bottom) row[c] = std::min(row[c], std::max(bottom, reliefRow[rx]));
        }
    }
}

}  // namespace

StockHeightmap partHeightmap(Project& project, ReliefCache& reliefs, double defaultThickness, std::int64_t maxCells) {
    const std::vector<ExtrudeFeature> features = extrudes(project);
    if (features.empty()) throw CAMError("Projekt nie ma wyciągnięć.");
    for (const ExtrudeFeature& feature : features)
        if (!feature.unread.empty()) throw CAMError(feature.unread);
    const StockSetup stock = usedStock(project, defaultThickness);

    std::vector<PlacedFeature> placed;
    for (const ExtrudeFeature& feature : features) {
        std::vector<std::vector<V>> rings = extrudeRings(project, feature);
        if (!rings.empty()) placed.push_back({feature, std::move(rings)});
    }
    if (placed.empty()) throw CAMError("Kontury wyciągnięć zostały usunięte.");

    std::vector<std::vector<V>> boundaries;
    for (const ExtrudeFeature& feature : features)
        if (feature.bound)
            if (const Shape* shape = project.shape(*feature.bound)) boundaries.push_back(Geometry::source(*shape));

    const bool hasOutline =
        std::any_of(placed.begin(), placed.end(), [](const PlacedFeature& p) { return p.feature.kind == "outline"; });
    double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    auto extend = [&](const std::vector<V>& ring) {
        for (const V& p : ring) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    };
    for (const PlacedFeature& p : placed)
        if (!hasOutline || p.feature.kind == "outline")
            for (const auto& ring : p.rings) extend(ring);
    if (!hasOutline)
        for (const auto& ring : boundaries) extend(ring);

    const double m = stock.margin;
    StockHeightmap map(minX - m, minY - m, maxX + m, maxY + m, 0, -stock.thickness, maxCells);
    const float b = heightFloat(-stock.thickness);

    if (hasOutline) {
        // Everything outside the union of the part outlines is cut through.
        std::vector<std::uint8_t> part(map.h.size(), 0);
        for (const PlacedFeature& p : placed) {
            if (p.feature.kind != "outline") continue;
            const Extrude::CellMask mask = Extrude::fillWindow(p.rings, map);
            for (std::int64_t r = 0; r < mask.rows; ++r) {
                const std::uint8_t* flags = mask.flags.data() + r * mask.cols;
                std::uint8_t* row = part.data() + (mask.r0 + r) * map.nx + mask.c0;
                for (std::int64_t c = 0; c < mask.cols; ++c) row[c] |= flags[c];
            }
        }
        for (size_t i = 0; i < part.size(); ++i)
            if (!part[i]) map.h[i] = b;
    }

    const auto keepNone = [](std::int64_t, std::int64_t) { return false; };
    for (const PlacedFeature& p : placed) {
        const ExtrudeFeature& f = p.feature;
        if (f.kind == "outline") continue;
        const Extrude::CellMask inside = Extrude::fillWindow(p.rings, map);
        const float level = std::max(b, -heightFloat(f.depth));
        if (f.kind == "through") {
            lowerMasked(map, inside, b, keepNone);
        } else if (f.kind == "cut") {
            lowerMasked(map, inside, level, keepNone);
        } else if (f.kind == "boss" && f.bound) {
            const Shape* bound = project.shape(*f.bound);
            if (!bound) continue;
            const Extrude::CellMask around = Extrude::fillWindow({Geometry::source(*bound)}, map);
            lowerMasked(map, around, level, [&](std::int64_t c, std::int64_t r) { return inside.marked(c, r); });
        }
    }

    for (const ReliefModel& model : models3D(project)) {
        std::shared_ptr<const Relief> relief;
        try {
            relief = reliefs.relief(model);
        } catch (const CAMError& error) {
            // A part shown without one of its models would not be the part the project makes.
            throw CAMError("Model 3D „" + model.name + "”: " + error.message(), namesWith({model.name}, error));
        }
        carveRelief(map, *relief, b);
    }
    return map;
}

}  // namespace qv
