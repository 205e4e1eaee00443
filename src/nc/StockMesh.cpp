// Turning a stock height map into its preview mesh: depth-coloured top, underside and side walls.
#include "nc/StockMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/CAMError.h"
#include "nc/StampBatch.h"
#include "nc/StockHeightmap.h"
#include "platform/ThreadBudget.h"

namespace qv {

namespace {

struct Rgba {
    float r, g, b, a;
};

// Colour of a height: light wood at top, darker towards bottom (single precision throughout).
struct DepthColour {
    float top;
    float span;

    Rgba operator()(float z) const {
        float d = (top - z) / span;
        if (!(d > 0)) d = 0;
        if (d > 1) d = 1;
        return {0.86f - 0.4f * d, 0.7f - 0.39f * d, 0.48f - 0.3f * d, 1.0f};
    }
};

void putVertex(std::vector<double>& out, std::size_t vertex, double a, double b, double c) {
    out[3 * vertex] = a;
    out[3 * vertex + 1] = b;
    out[3 * vertex + 2] = c;
}

void putVertex(std::vector<float>& out, std::size_t vertex, Rgba c) {
    out[4 * vertex] = c.r;
    out[4 * vertex + 1] = c.g;
    out[4 * vertex + 2] = c.b;
    out[4 * vertex + 3] = c.a;
}

}  // namespace

StockMesh StockHeightmap::geometry(const RunControl& run) const { return StockMesh::of(*this, run); }

StockMesh StockMesh::of(const StockHeightmap& map, const RunControl& run) {
    const std::int64_t nx = map.nx, ny = map.ny;
    const std::int64_t topCount = nx * ny;
    const std::int64_t wallPairs = 2 * (nx - 1) + 2 * (ny - 1);
    const std::int64_t total = 2 * topCount + 4 * wallPairs;
    if (total > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
        throw CAMError(std::string(simulationAreaMessage));

    StockMesh mesh;
    mesh.positions.resize(static_cast<std::size_t>(3 * total));
    mesh.normals.resize(static_cast<std::size_t>(3 * total));
    mesh.colours.resize(static_cast<std::size_t>(4 * total));
    const DepthColour depth{static_cast<float>(map.top),
                            static_cast<float>(std::max(map.top - map.bottom, 0.000000001))};
    const float fb = static_cast<float>(map.bottom);
    const double cell = map.cell;
    auto at = [&](std::int64_t ix, std::int64_t iy) { return map.h[static_cast<std::size_t>(iy * nx + ix)]; };

    // Top and underside vertices, one of each per cell; rows are independent.
    const ThreadLease leased = lease(run, static_cast<std::size_t>(ny));
    [[maybe_unused]] const int threads = static_cast<int>(leased.count());  // unused where OpenMP is off
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t iy = 0; iy < ny; ++iy) {
        const double cy = cellCentre(map.minY, cell, static_cast<double>(iy));
        const std::int64_t below = std::max<std::int64_t>(iy - 1, 0), above = std::min(iy + 1, ny - 1);
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::size_t v = static_cast<std::size_t>(iy * nx + ix);
            const std::size_t b = v + static_cast<std::size_t>(topCount);
            const double cx = cellCentre(map.minX, cell, static_cast<double>(ix));
            const float z = at(ix, iy);
            const double gx = (static_cast<double>(at(std::min(ix + 1, nx - 1), iy)) -
                               static_cast<double>(at(std::max<std::int64_t>(ix - 1, 0), iy))) / (2 * cell);
            const double gy = (static_cast<double>(at(ix, above)) - static_cast<double>(at(ix, below))) / (2 * cell);
            const double len = std::sqrt(gx * gx + gy * gy + 1);
            putVertex(mesh.positions, v, cx, cy, z);
            putVertex(mesh.normals, v, -gx / len, -gy / len, 1 / len);
            putVertex(mesh.colours, v, depth(z));
            putVertex(mesh.positions, b, cx, cy, map.bottom);
            putVertex(mesh.normals, b, 0, 0, -1);
            putVertex(mesh.colours, b, Rgba{0.368f, 0.248f, 0.144f, 1.0f});
        }
    }

    // Top and underside triangles. A quad whose four corners are all cut through has no top (the hole
    // shows); a quad with any corner cut through has no underside.
    const double through = map.bottom + 0.000001;
    std::vector<char> isThrough(static_cast<std::size_t>(topCount));
    for (std::size_t i = 0; i < isThrough.size(); ++i) isThrough[i] = static_cast<double>(map.h[i]) <= through;
    std::vector<std::uint32_t>& idx = mesh.indices;
    idx.reserve(static_cast<std::size_t>(12 * (nx - 1) * (ny - 1) + 6 * wallPairs));
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int64_t iy = 0; iy + 1 < ny; ++iy)
            for (std::int64_t ix = 0; ix + 1 < nx; ++ix) {
                const std::int64_t v = iy * nx + ix;
                const int cut = isThrough[static_cast<std::size_t>(v)] + isThrough[static_cast<std::size_t>(v + 1)] +
                                isThrough[static_cast<std::size_t>(v + nx)] +
                                isThrough[static_cast<std::size_t>(v + nx + 1)];
                if (pass == 0 && cut < 4) {
                    const auto a = static_cast<std::uint32_t>(v);
                    const auto w = static_cast<std::uint32_t>(nx);
                    idx.insert(idx.end(), {a, a + 1, a + w + 1, a, a + w + 1, a + w});
                } else if (pass == 1 && cut == 0) {
                    const auto a = static_cast<std::uint32_t>(topCount + v);
                    const auto w = static_cast<std::uint32_t>(nx);
                    idx.insert(idx.end(), {a, a + w + 1, a + 1, a, a + w, a + w + 1});
                }
            }
    }

    // Walls: a quad between each pair of neighbouring border cells, from their heights down to bottom.
    // Each quad is wound so that it faces outwards, the way its normal points.
    std::size_t u = static_cast<std::size_t>(2 * topCount);
    auto wall = [&](std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, double nxv, double nyv,
                    bool forward) {
        const double x0 = cellCentre(map.minX, cell, static_cast<double>(ax));
        const double y0 = cellCentre(map.minY, cell, static_cast<double>(ay));
        const double x1 = cellCentre(map.minX, cell, static_cast<double>(bx));
        const double y1 = cellCentre(map.minY, cell, static_cast<double>(by));
        const float za = at(ax, ay), zb = at(bx, by);
        const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y1, y1, y0};
        const float zs[4] = {za, zb, fb, fb};
        for (int k = 0; k < 4; ++k) {
            putVertex(mesh.positions, u + k, xs[k], ys[k], zs[k]);
            putVertex(mesh.normals, u + k, nxv, nyv, 0);
            const Rgba c = depth(zs[k]);
            putVertex(mesh.colours, u + k, Rgba{c.r * 0.92f, c.g * 0.92f, c.b * 0.92f, c.a * 0.92f});
        }
        const auto a = static_cast<std::uint32_t>(u);
        if (forward)
            idx.insert(idx.end(), {a, a + 1, a + 2, a, a + 2, a + 3});
        else
            idx.insert(idx.end(), {a, a + 2, a + 1, a, a + 3, a + 2});
        u += 4;
    };
    for (std::int64_t ix = 0; ix + 1 < nx; ++ix) wall(ix, 0, ix + 1, 0, 0, -1, false);
    for (std::int64_t ix = 0; ix + 1 < nx; ++ix) wall(ix, ny - 1, ix + 1, ny - 1, 0, 1, true);
    for (std::int64_t iy = 0; iy + 1 < ny; ++iy) wall(0, iy, 0, iy + 1, -1, 0, true);
    for (std::int64_t iy = 0; iy + 1 < ny; ++iy) wall(nx - 1, iy, nx - 1, iy + 1, 1, 0, false);
    return mesh;
}

}  // namespace qv
