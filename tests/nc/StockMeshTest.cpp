// Stock mesh: counts, colours and normals, closedness and volume of an uncut block, holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/CAMError.h"
#include "nc/StockHeightmap.h"
#include "nc/StockMesh.h"

namespace qv {
namespace {

using Point = std::array<double, 3>;

Point vertex(const StockMesh& mesh, std::uint32_t i) {
    return {mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]};
}

std::array<float, 4> colour(const StockMesh& mesh, std::size_t i) {
    return {mesh.colours[4 * i], mesh.colours[4 * i + 1], mesh.colours[4 * i + 2], mesh.colours[4 * i + 3]};
}

void expectColour(const StockMesh& mesh, std::size_t i, std::array<float, 4> want) {
    const auto got = colour(mesh, i);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-6) << "component " << k << " of vertex " << i;
}

std::size_t topTriangles(const StockHeightmap& m) { return 2 * (m.nx - 1) * (m.ny - 1); }
std::size_t wallTriangles(const StockHeightmap& m) { return 2 * (2 * (m.nx - 1) + 2 * (m.ny - 1)); }

TEST(StockMesh, UncutBlockIsClosedAndHasTheBlocksVolume) {
    const StockHeightmap m(0, 0, 10, 6, 0, -3, 1000);
    const StockMesh mesh = m.geometry();
    ASSERT_EQ(mesh.vertexCount(), 2 * m.h.size() + 4 * (2 * (m.nx - 1) + 2 * (m.ny - 1)));
    EXPECT_EQ(mesh.triangleCount(), 2 * topTriangles(m) + wallTriangles(m));
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.colours.size(), 4 * mesh.vertexCount());
    for (std::size_t i = 0; i < m.h.size(); ++i) {
        expectColour(mesh, i, {0.86f, 0.7f, 0.48f, 1});
        ASSERT_EQ(mesh.normals[3 * i + 2], 1.0);
        expectColour(mesh, m.h.size() + i, {0.368f, 0.248f, 0.144f, 1});
    }

    // Closed with one orientation: every directed edge (by position) is met once, and its reverse once.
    std::map<std::pair<Point, Point>, int> edges;
    double volume = 0;
    for (std::size_t t = 0; t < mesh.triangleCount(); ++t) {
        const Point p[3] = {vertex(mesh, mesh.indices[3 * t]), vertex(mesh, mesh.indices[3 * t + 1]),
                            vertex(mesh, mesh.indices[3 * t + 2])};
        for (int k = 0; k < 3; ++k) ++edges[{p[k], p[(k + 1) % 3]}];
        // Signed volume of the tetrahedron with the origin, and the face normal against the vertex normal.
        const Point a = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const Point b = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const Point n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        volume += (p[0][0] * n[0] + p[0][1] * n[1] + p[0][2] * n[2]) / 6;
        const std::uint32_t v = mesh.indices[3 * t];
        const double dot = n[0] * mesh.normals[3 * v] + n[1] * mesh.normals[3 * v + 1] + n[2] * mesh.normals[3 * v + 2];
        ASSERT_GT(dot, 0) << "triangle " << t << " faces against its normal";
    }
    for (const auto& [edge, count] : edges) {
        ASSERT_EQ(count, 1);
        ASSERT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    const double block = (m.nx - 1) * m.cell * (m.ny - 1) * m.cell * (m.top - m.bottom);
    EXPECT_NEAR(volume, block, block * 1e-12);
}

TEST(StockMesh, ThroughCellsLeaveHoles) {
    StockHeightmap m(0, 0, 10, 6, 0, -3, 1000);
    std::fill(m.h.begin(), m.h.end(), static_cast<float>(m.bottom));
    StockMesh all = m.geometry();
    EXPECT_EQ(all.triangleCount(), wallTriangles(m));

    // One cell through: its four quads keep their top but lose their underside.
    StockHeightmap one(0, 0, 10, 6, 0, -3, 1000);
    const std::int64_t ix = 5, iy = 4, v = iy * one.nx + ix;
    one.h[v] = static_cast<float>(one.bottom);
    const StockMesh mesh = one.geometry();
    EXPECT_EQ(mesh.triangleCount(), topTriangles(one) + (topTriangles(one) - 8) + wallTriangles(one));
    // Cut exactly to the bottom: the darkest top colour.
    expectColour(mesh, v, {0.46f, 0.31f, 0.18f, 1});
    EXPECT_EQ(mesh.positions[3 * v + 2], -3);
}

TEST(StockMesh, WallColoursAndFlankNormals) {
    StockHeightmap m(0, 0, 10, 6, 0, -3, 1000);
    // A 45 degree flank rising along X from the bottom.
    for (std::int64_t iy = 0; iy < m.ny; ++iy)
        for (std::int64_t ix = 0; ix < m.nx; ++ix)
            m.h[iy * m.nx + ix] = static_cast<float>(std::min(0.0, -3 + m.cell * ix));
    const StockMesh mesh = m.geometry();
    const std::size_t v = 3 * m.nx + 7;
    const double gx = (m.height(8, 3) - m.height(6, 3)) / (2 * m.cell);
    ASSERT_NEAR(gx, 1, 1e-5);
    EXPECT_NEAR(mesh.normals[3 * v], -std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(mesh.normals[3 * v + 1], 0, 1e-12);
    EXPECT_NEAR(mesh.normals[3 * v + 2], std::sqrt(0.5), 1e-5);

    // The first wall quad (front): its two lower vertices sit at the bottom, coloured at depth 1 times 0.92.
    const std::size_t w = 2 * m.h.size();
    EXPECT_EQ(mesh.positions[3 * (w + 2) + 2], -3);
    expectColour(mesh, w + 2, {0.4232f, 0.2852f, 0.1656f, 0.92f});
    expectColour(mesh, w + 3, {0.4232f, 0.2852f, 0.1656f, 0.92f});
    EXPECT_EQ(mesh.normals[3 * w + 1], -1);
}

}  // namespace
}  // namespace qv
