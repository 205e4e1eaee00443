// The part height map and its rasteriser: cell-centre rules, windows, the grid's extent and failures.
#include "threed/PartHeightmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "nc/StockMesh.h"
#include "threed/ExtrudeFeature.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"

namespace qv {
namespace {

using Rings = std::vector<std::vector<V>>;

// A grid of 1 mm cells from the origin, 10 × 8 cells; centres at 0.5, 1.5, …
StockHeightmap unitGrid() {
    StockHeightmap grid(0, 0, 10, 8, 0, -1, 1000);
    grid.cell = 1;
    grid.nx = 10;
    grid.ny = 8;
    grid.h.assign(80, 0.0f);
    return grid;
}

std::vector<V> box(double x0, double y0, double x1, double y1) { return {V(x0, y0), V(x1, y0), V(x1, y1), V(x0, y1)}; }

// The marked cells as "column,row" texts in row order.
std::vector<std::string> markedCells(const Rings& rings, const StockHeightmap& grid) {
    const std::vector<std::uint8_t> flags = Extrude::fill(rings, grid);
    std::vector<std::string> cells;
    for (std::int64_t r = 0; r < grid.ny; ++r)
        for (std::int64_t c = 0; c < grid.nx; ++c)
            if (flags[static_cast<size_t>(r * grid.nx + c)]) cells.push_back(std::to_string(c) + "," + std::to_string(r));
    return cells;
}

TEST(ExtrudeFill, CellCentreRules) {
    const StockHeightmap grid = unitGrid();
    using Cells = std::vector<std::string>;
    // Sides between cell centres: exactly the centres inside.
    EXPECT_EQ(markedCells({box(1, 1, 4, 3)}, grid), (Cells{"1,1", "2,1", "3,1", "1,2", "2,2", "3,2"}));
    // Vertical sides through centres count as inside.
    EXPECT_EQ(markedCells({box(1.5, 1, 3.5, 2)}, grid), (Cells{"1,1", "2,1", "3,1"}));
    // A centre line along the lower side is inside, along the upper side outside.
    EXPECT_EQ(markedCells({box(1, 1.5, 2, 3.5)}, grid), (Cells{"1,1", "1,2"}));
    // Two points or fewer make no ring; a nested ring leaves a hole; overlaps of one call cancel.
    EXPECT_TRUE(markedCells({{V(0, 0), V(9, 7)}}, grid).empty());
    EXPECT_EQ(markedCells({box(0, 0, 5, 3), box(1, 1, 4, 2)}, grid).size(), 15u - 3u);
    EXPECT_EQ(markedCells({box(0, 0, 3, 1), box(2, 0, 5, 1)}, grid), (Cells{"0,0", "1,0", "3,0", "4,0"}));
    // Beyond the grid on every side: every cell, nothing outside.
    EXPECT_EQ(markedCells({box(-100, -100, 100, 100)}, grid).size(), 80u);
    EXPECT_TRUE(markedCells({box(20, 20, 30, 30)}, grid).empty());
}

// The even-odd test of one point, written the textbook way.
bool insideEvenOdd(const Rings& rings, double x, double y) {
    bool inside = false;
    for (const auto& ring : rings) {
        if (ring.size() <= 2) continue;
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const V& a = ring[i];
            const V& b = ring[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        }
    }
    return inside;
}

TEST(ExtrudeFill, AgreesWithAPointTestOnRandomStars) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    StockHeightmap grid(-3.21, 1.7, 41.3, 37.9, 0, -1, 20000);
    for (int trial = 0; trial < 20; ++trial) {
        Rings rings;
        for (int k = 0; k < 3; ++k) {
            const double cx = -10 + 60 * unit(random), cy = 50 * unit(random), size = 3 + 15 * unit(random);
            const int points = 3 + static_cast<int>(20 * unit(random));
            std::vector<V> ring;
            for (int i = 0; i < points; ++i) {
                const double angle = 2 * std::numbers::pi * (i + unit(random) * 0.8) / points;
                const double r = size * (0.3 + 0.7 * unit(random));
                ring.push_back(V(cx + r * std::cos(angle), cy + r * std::sin(angle)));
            }
            rings.push_back(ring);
        }
        const std::vector<std::uint8_t> flags = Extrude::fill(rings, grid);
        const Extrude::CellMask window = Extrude::fillWindow(rings, grid);
        int differences = 0, windowDifferences = 0;
        for (std::int64_t r = 0; r < grid.ny; ++r) {
            for (std::int64_t c = 0; c < grid.nx; ++c) {
                const bool expected = insideEvenOdd(rings, grid.minX + grid.cell * (c + 0.5),
                                                    grid.minY + grid.cell * (r + 0.5));
                const bool flag = flags[static_cast<size_t>(r * grid.nx + c)] != 0;
                differences += flag != expected;
                windowDifferences += window.marked(c, r) != flag;
            }
        }
        EXPECT_EQ(differences, 0) << "trial " << trial;
        EXPECT_EQ(windowDifferences, 0) << "trial " << trial;
    }
}

TEST(PartHeightmap, CutDeeperThanTheStockStopsAtTheBottomAndOtherCellsStayAtTheTop) {
    ReliefCache reliefs;
    Project project = Project::blank();
    setStock(project, 5, 2);
    addExtrude(project, "deep", "cut", 9, {project.addRect(V(0, 0), 10, 10)});
    addExtrude(project, "shallow", "cut", 1.5, {project.addRect(V(20, 0), 10, 10)});
    const StockHeightmap map = partHeightmap(project, reliefs, unsetStockThickness, 20000);
    EXPECT_FLOAT_EQ(map.surface(5, 5), -5);
    EXPECT_FLOAT_EQ(map.surface(25, 5), -1.5);
    EXPECT_FLOAT_EQ(map.surface(15, 5), 0);
    EXPECT_FLOAT_EQ(map.bottom, -5);
    // The extent: every contour plus the margin.
    EXPECT_DOUBLE_EQ(map.minX, -2);
    EXPECT_DOUBLE_EQ(map.minY, -2);
    EXPECT_GE(map.minX + map.cell * map.nx, 32);
    EXPECT_GE(map.minY + map.cell * map.ny, 12);
}

TEST(PartHeightmap, IslandBoundaryWidensTheGridWithoutAnOutline) {
    ReliefCache reliefs;
    Project project = Project::blank();
    setStock(project, 5, 1);
    addExtrude(project, "I", "boss", 2, {project.addRect(V(0, 0), 10, 10)});
    // The boundary runs 3 mm around the island, the grid 1 mm around the boundary.
    const StockHeightmap map = partHeightmap(project, reliefs, unsetStockThickness, 20000);
    EXPECT_DOUBLE_EQ(map.minX, -4);
    EXPECT_FLOAT_EQ(map.surface(5, 5), 0);
    EXPECT_FLOAT_EQ(map.surface(-2, 5), -2);
    EXPECT_FLOAT_EQ(map.surface(-3.5, 5), 0);
}

// Little-endian float bytes of a stored height grid.
std::string gridBytes(const std::vector<float>& heights) {
    std::string bytes(heights.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), heights.data(), bytes.size());
    return bytes;
}

TEST(PartHeightmap, ModelsCutIntoThePartButNeverRaiseItNorGoBelowTheBottom) {
    ReliefCache reliefs;
    Project project = Project::blank();
    setStock(project, 10, 2);
    addExtrude(project, "part", "outline", 0, {project.addRect(V(0, 0), 40, 20)});
    addExtrude(project, "pocket", "cut", 4, {project.addRect(V(30, 5), 5, 5)});
    // Four 10 mm cells from the origin: -3, -20 (below the stock) / 0, -1.
    const std::map<std::string, std::string> params = {
        {"nx", "2"}, {"ny", "2"}, {"cell", "10"}, {"x", "0"}, {"y", "0"}};
    addModel3D(project, reliefs, "grid", "surface", gridBytes({-3, -20, 0, -1}), params);

    const StockHeightmap map = partHeightmap(project, reliefs, unsetStockThickness, 50000);
    EXPECT_FLOAT_EQ(map.surface(5, 5), -3);
    EXPECT_FLOAT_EQ(map.surface(15, 5), -10);
    EXPECT_FLOAT_EQ(map.surface(5, 15), 0);
    EXPECT_FLOAT_EQ(map.surface(15, 15), -1);
    EXPECT_FLOAT_EQ(map.surface(25, 5), 0);    // beside the grid
    EXPECT_FLOAT_EQ(map.surface(-1, -1), -10);  // cut away around the part already
    EXPECT_FLOAT_EQ(map.surface(32, 7), -4);    // the pocket, beside the grid

    // A second model whose grid no longer builds (its stored size no longer matches its bytes) is named
    // with its reason: the part is never shown without it.
    addModel3D(project, reliefs, "grid", "broken", gridBytes({-9, -9, -9, -9}), params);
    xmlNode* broken = project.root()->last;
    std::string text(commentText(broken));
    ASSERT_NE(text.find(";nx=2;"), std::string::npos);
    text.replace(text.find(";nx=2;"), 6, ";nx=3;");
    xmlNodeSetContent(broken, reinterpret_cast<const xmlChar*>(text.c_str()));
    project.reload();
    EXPECT_EQ(test::thrownMessage([&] { partHeightmap(project, reliefs, unsetStockThickness, 50000); }),
              "Model 3D „broken”: Zapis Quorvane.Model3D.v1: pole data — Dane mają 16 B, a siatka nx × ny = 3 × 2 "
              "wymaga 24 B. Popraw lub usuń ten zapis w pliku projektu.");
}

TEST(PartHeightmap, Failures) {
    ReliefCache reliefs;
    Project empty = Project::blank();
    EXPECT_EQ(test::thrownMessage([&] { partHeightmap(empty, reliefs, unsetStockThickness); }), "Projekt nie ma wyciągnięć.");

    Project gone = Project::blank();
    const std::string square = gone.addRect(V(0, 0), 10, 10);
    addExtrude(gone, "c", "cut", 1, {square});
    gone.removeShapes({square});
    EXPECT_EQ(test::thrownMessage([&] { partHeightmap(gone, reliefs, unsetStockThickness); }), "Kontury wyciągnięć zostały usunięte.");

    Project thin = Project::blank();
    const std::string a = thin.addRect(V(0, 0), 10, 10);
    addExtrude(thin, "c", "cut", 1, {a});
    EXPECT_EQ(test::thrownMessage([&] { partHeightmap(thin, reliefs, unsetStockThickness, 10); }), std::string(simulationAreaMessage));
}

}  // namespace
}  // namespace qv
