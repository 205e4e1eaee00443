// Height grids from meshes and images, the cell choice, the shaded preview and the closed mesh.
#include "threed/Relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "threed/AuditMeshes.h"
#include "threed/DamagedSolids.h"
#include "threed/DropCutter.h"
#include "threed/MeshPlacement.h"
#include "threed/MeshSeams.h"
#include "threed/STLFile.h"
#include "threed/ThreeDTestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

std::vector<Tri3> square(double lo, double hi, double z) {
    return {{V(lo, lo, z), V(hi, lo, z), V(hi, hi, z)}, {V(lo, lo, z), V(hi, hi, z), V(lo, hi, z)}};
}

// A picture of grey levels (opaque), top row first.
Image greyImage(int width, int height, const std::function<int(int, int)>& level, int alpha = 255) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            std::uint8_t* p = image.rgba.data() + (static_cast<size_t>(r) * width + c) * 4;
            const auto v = static_cast<std::uint8_t>(level(c, r) * alpha / 255);
            p[0] = p[1] = p[2] = v;
            p[3] = static_cast<std::uint8_t>(alpha);
        }
    return image;
}

TEST(ReliefFromMesh, FlatSquareAndCellChoice) {
    const Relief r = Relief::fromMesh(square(3, 103, -5), 1.0);
    EXPECT_EQ(r.nx, 100);
    EXPECT_EQ(r.ny, 100);
    EXPECT_EQ(r.minX, 3);
    EXPECT_EQ(r.minY, 3);
    EXPECT_EQ(r.lowest(), -5);
    EXPECT_EQ(r.highest(), -5);
    EXPECT_DOUBLE_EQ(r.maxX(), 103);

    EXPECT_EQ(Relief::fromMesh(square(0, 10, 0), 0.005).cell, 0.02);
    EXPECT_NEAR(Relief::fromMesh(square(0, 1000, 0), std::nullopt).cell, std::sqrt(1e6 / 1.5e6), 1e-12);
    EXPECT_NEAR(Relief::gridCell(1000, 1000, 10), std::sqrt(1e6 / 1000), 1e-12);  // below 1000 counts as 1000
    EXPECT_EQ(Relief::gridCell(0, 0, 1'500'000), 0.02);
    // A non-finite requested cell is no request.
    EXPECT_EQ(Relief::fromMesh(square(0, 10, 0), std::numeric_limits<double>::infinity()).nx, 500);
}

TEST(ReliefFromMesh, ThinMeshNeverExceedsTheBudget) {
    // 9,000,000 mm long and 0.00001 mm wide: the finest cell alone would give 900 million cells.
    const std::vector<Tri3> sliver = {{V(0, 0, 0), V(9'000'000, 0, 0), V(9'000'000, 0.00001, 0)},
                                      {V(0, 0, 0), V(9'000'000, 0.00001, 0), V(0, 0.00001, 0)}};
    const Relief r = Relief::fromMesh(sliver, std::nullopt, 1000);
    EXPECT_LE(static_cast<double>(r.nx) * r.ny, 1050);
    EXPECT_GE(r.ny, 2);
    EXPECT_EQ(r.z.size(), static_cast<size_t>(r.nx) * r.ny);
}

TEST(ReliefFromMesh, RefusesAVerticalPlane) {
    const std::vector<Tri3> wall = {{V(0, 0, 0), V(10, 0, 0), V(10, 0, 5)}};
    EXPECT_EQ(thrownMessage([&] { Relief::fromMesh(wall, std::nullopt); }),
              "Model nie ma wymiaru w X lub Y (widziany z góry jest linią).");
}

// A box seen from above but nothing in it to give a height: it would come out as a flat floor.
TEST(ReliefFromMesh, RefusesAMeshWithoutAreaSeenFromAbove) {
    const std::vector<std::vector<Tri3>> meshes = {
        // Triangles whose corners lie in a line.
        {{V(0, 0, 0), V(6, 6, 0), V(3, 3, 0)}, {V(0, 6, -1), V(6, 0, -1), V(3, 3, -1)}},
        // The four walls of a tube without top or bottom.
        {{V(0, 0, 0), V(5, 0, 0), V(5, 0, -2)}, {V(5, 0, 0), V(5, 5, 0), V(5, 5, -2)},
         {V(5, 5, 0), V(0, 5, 0), V(0, 5, -2)}, {V(0, 5, 0), V(0, 0, 0), V(0, 0, -2)}},
    };
    for (const std::vector<Tri3>& mesh : meshes)
        EXPECT_EQ(thrownMessage([&] { Relief::fromMesh(mesh, std::nullopt); }), "Model nie ma powierzchni.");
}

TEST(ReliefFromMesh, TinyTriangleAndEmptyCells) {
    // A big low triangle and a tiny high one between cell centres.
    std::vector<Tri3> mesh = {{V(0, 0, -3), V(10, 0, -3), V(0, 10, -3)},
                              {V(7.1, 7.1, -1), V(7.2, 7.1, -1), V(7.15, 7.2, -0.5)}};
    const Relief r = Relief::fromMesh(mesh, 1.0);
    EXPECT_EQ(r.at(7, 7), -0.5f);
    EXPECT_EQ(r.at(9, 9), -3.0f);  // outside the outline: the lowest z, not -infinity
    EXPECT_EQ(r.at(1, 1), -3.0f);
}

TEST(ReliefFromMesh, PlacedStepShowsItsTop) {
    MeshPlacement placement;
    placement.top = 0;
    const Relief r = Relief::fromMesh(placement.apply(test::step()), 0.1);
    const auto zAt = [&](double x, double y) {
        return r.at(static_cast<int>((x - r.minX) / r.cell), static_cast<int>((y - r.minY) / r.cell));
    };
    EXPECT_NEAR(zAt(15, 15), 0, 1e-6);
    EXPECT_NEAR(zAt(3, 3), -5, 1e-6);
    EXPECT_NEAR(r.lowest(), -5, 1e-6);
}

// Profiles across X (extruded 30 mm along Y, 1 mm cells): faces up to 60° steep keep the height at the
// cell centre; steeper ones and walls give each cell their highest point within one cell of its centre.
TEST(ReliefFromMesh, SteepFacesGiveTheirTopWithinACellOfTheCentre) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> profile;
        int column;
        double z;
    };
    const std::vector<std::pair<double, double>> wall43 = {{0, 0}, {4.3, 0}, {4.3, -5}, {30, -5}};
    const std::vector<std::pair<double, double>> wall46 = {{0, 0}, {4.6, 0}, {4.6, -5}, {30, -5}};
    const std::vector<std::pair<double, double>> slope3 = {{0, 0}, {10, -30}, {30, -30}};
    const std::vector<Case> cases = {
        {"wall before its cell's centre, that cell", wall43, 4, 0},
        {"wall before its cell's centre, the next cell", wall43, 5, -5},
        {"wall past its cell's centre, the next cell", wall46, 5, 0},
        {"wall past its cell's centre, the one after", wall46, 6, -5},
        {"slope of 3 (72°)", slope3, 2, -4.5},
        {"slope of 3, the floor's first cell", slope3, 10, -28.5},
        {"slope of 3, the floor beyond", slope3, 11, -30},
        {"slope of 1.5 (56°): the centre", {{0, 0}, {20, -30}, {30, -30}}, 2, -3.75},
        {"slope of 0.5: the centre", {{0, 0}, {30, -15}}, 2, -1.25},
    };
    for (const Case& c : cases) {
        const Relief r = Relief::fromMesh(test::extrudedProfile(c.profile, -40, false), 1.0);
        EXPECT_NEAR(r.at(c.column, 15), c.z, 1e-5) << c.what;
    }
}

// Wherever a wall's top edge lies between the cell centres, a ball dropped at the cell centres beside it
// stays outside the edge.
TEST(ReliefFromMesh, BallBesideAWallStaysOutsideItsTopEdge) {
    const double r = 1;
    for (const double wall : {5.0, 5.01, 5.03, 5.05, 5.07, 5.099}) {
        const Relief relief = Relief::fromMesh(test::extrudedProfile({{0, 0}, {wall, 0}, {wall, -5}, {10, -5}}, -6, false), 0.1);
        const DropCutter ball(relief, Tool3D{2 * r, true}, 0, false);
        for (int column = 45; column < 65; ++column) {
            const double x = relief.minX + (column + 0.5) * relief.cell;
            if (x < wall) continue;
            const double centreZ = ball.height(x, 5) + r;
            EXPECT_GE(std::hypot(x - wall, centreZ), r - 1e-6) << "wall at " << wall << ", axis at " << x;
        }
    }
}

// A mesh given to the grid: the refusal it meets, else the mesh whose grid it gives (none: not compared).
struct GridCase {
    const char* what;
    std::vector<Tri3> mesh;
    std::string refusal;
    std::vector<Tri3> seenAs;
};

// Each case at a coarse and a fine cell, its edges' fingerprints agreeing with the table of its edges.
void expectGrids(std::span<const GridCase> cases) {
    for (const GridCase& c : cases)
        for (const double cell : {1.0, 0.1}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(cell));
            EXPECT_EQ(MeshSeams::closedMesh(c.mesh), MeshSeams::of(c.mesh).closed());  // the fingerprints agree
            EXPECT_EQ(thrownMessage([&] { Relief::fromMesh(c.mesh, cell); }), c.refusal);
            if (c.refusal.empty() && !c.seenAs.empty()) {
                EXPECT_EQ(Relief::fromMesh(c.mesh, cell).z, Relief::fromMesh(c.seenAs, cell).z);
            }
        }
}

// A mesh that is not closed and shows from above the back of a face: through a hole the cutter coming down
// would go inside the solid. Refused naming the triangle beside the hole and the hole's middle, whatever
// the cell; closed meshes (inside out, a facet turned), surfaces seen from their front (a facet turned
// among them) and holes no cutter coming down sees are taken, each as the closed solid would be.
TEST(ReliefFromMesh, AHoleTheCutterWouldGoDownThroughIsRefused) {
    const std::vector<Tri3> cube = test::closedCube();
    const auto reversed = [](std::vector<Tri3> mesh) {
        for (Tri3& t : mesh) std::swap(t.b, t.c);
        return mesh;
    };
    const auto without = [](std::vector<Tri3> mesh, std::size_t first, std::size_t count) {
        mesh.erase(mesh.begin() + static_cast<std::ptrdiff_t>(first), mesh.begin() + static_cast<std::ptrdiff_t>(first + count));
        return mesh;
    };
    std::vector<Tri3> roof;  // an open surface facing up: a shallow pyramid over 20 × 20 mm
    const V corners[] = {V(0, 0, 0), V(20, 0, 0), V(20, 20, 0), V(0, 20, 0)};
    for (int k = 0; k < 4; ++k) roof.push_back({corners[k], corners[(k + 1) % 4], V(10, 10, 3)});
    std::vector<Tri3> turnedTop = cube, turnedRoof = roof;
    std::swap(turnedTop[2].b, turnedTop[2].c);
    std::swap(turnedRoof[0].b, turnedRoof[0].c);
    const auto positions = test::cubePositions();  // facets 2 (top), 4 (side) and 0 (bottom)
    ASSERT_EQ(positions[0].second, 2u);
    MeshPlacement upsideDown;
    upsideDown.up = "-Z";
    const GridCase cases[] = {
        {"the closed cube", cube, "", cube},
        {"the closed cube inside out", reversed(cube), "", cube},
        {"the closed cube with a top facet turned", turnedTop, "", cube},
        {"the top facet without area", test::cubeWithFlatFacet(2), test::holeRefusal("nr 3", true, "20", "10"), {}},
        {"the top facet left out", without(cube, 2, 1), test::holeRefusal("nr 3", false, "20", "10"), {}},
        {"the side facet without area", test::cubeWithFlatFacet(positions[1].second), "", cube},
        {"the bottom facet without area", test::cubeWithFlatFacet(positions[2].second), "", cube},
        {"no lid", without(cube, 2, 2), test::holeRefusal("nr 4", false, "15", "15"), {}},
        {"no bottom", without(cube, 0, 2), "", cube},
        {"no bottom, placed upside down", upsideDown.apply(without(cube, 0, 2)), test::holeRefusal("nr 3", false, "15", "15"), {}},
        {"the roof", roof, "", roof},
        {"the roof with a facet turned", turnedRoof, "", roof},
        {"the roof upside down", reversed(roof), test::holeRefusal("nr 1", false, "10", "10"), {}},
    };
    expectGrids(cases);
    // Named as the caller names its triangles.
    EXPECT_EQ(thrownMessage([&] {
                  Relief::fromMesh(test::cubeWithFlatFacet(2), 1.0, Relief::defaultMaxCells,
                                   [](std::size_t k) { return "w wierszu " + std::to_string(100 + k); });
              }),
              test::holeRefusal("w wierszu 102", true, "20", "10"));
}

// A square ring between the squares lo..hi and holeLo..holeHi from z0 up to z1: its top (facing up), its
// bottom (facing down), outer walls and walls round the hole, each where `parts` asks ("tbow").
std::vector<Tri3> squareRing(double lo, double hi, double holeLo, double holeHi, double z0, double z1, std::string_view parts) {
    const double outer[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    const double inner[4][2] = {{holeLo, holeLo}, {holeHi, holeLo}, {holeHi, holeHi}, {holeLo, holeHi}};
    std::vector<Tri3> mesh;
    const auto quad = [&](V p, V q, V r, V s) { mesh.insert(mesh.end(), {{p, q, r}, {p, r, s}}); };
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) % 4;
        const auto o = [&](int i, double z) { return V(outer[i][0], outer[i][1], z); };
        const auto h = [&](int i, double z) { return V(inner[i][0], inner[i][1], z); };
        if (parts.find('t') != std::string_view::npos) quad(o(k, z1), o(n, z1), h(n, z1), h(k, z1));
        if (parts.find('b') != std::string_view::npos) quad(o(k, z0), h(k, z0), h(n, z0), o(n, z0));
        if (parts.find('o') != std::string_view::npos) quad(o(k, z0), o(n, z0), o(n, z1), o(k, z1));
        if (parts.find('w') != std::string_view::npos) quad(h(n, z0), h(k, z0), h(k, z1), h(n, z1));
    }
    return mesh;
}

// A closed solid open through its top and its bottom at the same place shows nothing from above there,
// neither a facet nor its back: the cutter would cut a prism out of the solid. Refused naming the hole in
// the top, whatever the cell (the facets given no area or left out, also lifted onto another solid that
// closes the tunnel's floor), while what only looks alike is taken: a washer with a facet of its bottom
// (seen as the washer) or of its hole's walls without area, an open relief with a window (alone and
// floating over a block), a bowl, and a top whose facets meet at a T-junction, on the edge or off it by a
// rounding (seen as the cube).
TEST(ReliefFromMesh, AHoleThroughTopAndBottomIsNeverCut) {
    const std::vector<Tri3> cube = test::closedCube();
    const std::size_t top = test::cubePositions().front().second, under = test::facetUnderTop();
    ASSERT_EQ(under, top - 1);  // the two left out together below
    std::vector<Tri3> leftOut = cube;
    leftOut.erase(leftOut.begin() + static_cast<std::ptrdiff_t>(under), leftOut.begin() + static_cast<std::ptrdiff_t>(top + 1));
    std::vector<Tri3> overCube = test::tunnelledCube();  // lifted onto a closed cube
    for (Tri3& t : overCube) t.a.z += 30, t.b.z += 30, t.c.z += 30;
    overCube.insert(overCube.end(), cube.begin(), cube.end());
    const std::vector<Tri3> window = squareRing(0, 30, 10, 20, 20, 20, "t");
    std::vector<Tri3> windowOverBlock = window, block = test::box(V(0, 0, 0), V(30, 30, 10));
    windowOverBlock.insert(windowOverBlock.end(), block.begin(), block.end());
    const std::vector<Tri3> washer = squareRing(0, 30, 10, 20, 0, 5, "tbow");
    std::vector<Tri3> flatWall = washer, flatBottom = washer;
    flatWall.back().c = flatWall.back().b;  // the last facet of the walls round the hole
    flatBottom[2].c = flatBottom[2].b;      // the first facet of the bottom
    std::vector<Tri3> bowl;  // an open surface facing up, its middle 3 mm under its rim
    const V corners[] = {V(0, 0, 0), V(20, 0, 0), V(20, 20, 0), V(0, 20, 0)};
    for (int k = 0; k < 4; ++k) bowl.push_back({corners[k], corners[(k + 1) % 4], V(10, 10, -3)});
    // The top's second facet split at the middle of the diagonal it shares with the first.
    const auto tJunction = [&](V middle) {
        std::vector<Tri3> mesh = cube;
        const Tri3 second = mesh[top + 1];
        mesh[top + 1] = {second.a, middle, second.c};
        mesh.push_back({middle, second.b, second.c});
        return mesh;
    };
    const GridCase cases[] = {
        {"the tunnel", test::tunnelledCube(), test::holeRefusal("nr " + std::to_string(top + 1), true, "20", "10", false), {}},
        // Named by the top's other facet, now the second.
        {"the tunnel's facets left out", leftOut, test::holeRefusal("nr 2", false, "20", "10", false), {}},
        {"the tunnel over a cube", overCube, test::holeRefusal("nr " + std::to_string(top + 1), true, "20", "10", false), {}},
        {"a washer with a bottom facet without area", flatBottom, "", washer},
        {"a washer with a wall facet without area", flatWall, "", {}},
        {"a relief with a window", window, "", {}},
        {"a relief with a window over a block", windowOverBlock, "", {}},
        {"a bowl", bowl, "", {}},
        {"a T-junction on the top", tJunction(V(15, 15, 30)), "", cube},
        {"a T-junction off the edge by a rounding", tJunction(V(15 - 1e-5, 15 + 1e-5, 30)), "", cube},
    };
    expectGrids(cases);
}

TEST(ReliefFromImage, RampAndItsInversion) {
    const Image ramp = greyImage(200, 100, [](int c, int) { return static_cast<int>(std::lround(c * 255 / 199.0)); });
    const Relief r = Relief::fromImage(ramp, 50, 5, false, 0, 10, 20, 0);
    EXPECT_EQ(r.nx, 200);
    EXPECT_EQ(r.ny, 100);
    EXPECT_DOUBLE_EQ(r.cell, 0.25);
    EXPECT_EQ(r.minX, 10);
    EXPECT_EQ(r.minY, 20);
    EXPECT_DOUBLE_EQ(r.maxY() - r.minY, 25);
    EXPECT_NEAR(r.at(0, 0), -5, 1e-6);
    EXPECT_NEAR(r.at(199, 0), 0, 1e-6);
    EXPECT_NEAR(r.at(100, 50), -5 + 5 * std::lround(100 * 255 / 199.0) / 255.0, 1e-5);

    const Relief inverted = Relief::fromImage(ramp, 50, 5, true, 2, 10, 20, -1);
    EXPECT_NEAR(inverted.at(0, 0), -1, 0.1);
    EXPECT_NEAR(inverted.at(199, 0), -6, 0.1);
}

TEST(ReliefFromImage, PictureStandsUprightAndReduces) {
    // White top half, black bottom half, 400 × 400 px into at most 1000 cells.
    const Image image = greyImage(400, 400, [](int, int r) { return r < 200 ? 255 : 0; });
    const Relief r = Relief::fromImage(image, 100, 2, false, 0, 0, 0, 0, 1000);
    EXPECT_LE(r.nx * r.ny, 1050);
    EXPECT_EQ(r.at(r.nx / 2, r.ny - 1), 0);   // top of the picture at larger Y
    EXPECT_EQ(r.at(r.nx / 2, 0), -2);
    EXPECT_DOUBLE_EQ(r.cell * r.nx, 100);
}

TEST(ReliefFromImage, TransparencyReadsAsBlack) {
    const Image clear = greyImage(10, 10, [](int, int) { return 255; }, 0);
    for (float z : Relief::fromImage(clear, 10, 3, false, 0, 0, 0, -1).z) EXPECT_EQ(z, -4);
    for (float z : Relief::fromImage(clear, 10, 3, true, 0, 0, 0, -1).z) EXPECT_EQ(z, -1);
}

TEST(ReliefFromImage, SmoothingPassesAreBounded) {
    // One white pixel in black: each pass spreads it; 25 passes act as 10, a negative count as none.
    const Image dot = greyImage(21, 21, [](int c, int r) { return c == 10 && r == 10 ? 255 : 0; });
    const auto peak = [&](int smooth) { return Relief::fromImage(dot, 21, 1, false, smooth, 0, 0, 0).at(10, 10); };
    EXPECT_EQ(peak(-3), 0);
    EXPECT_NEAR(peak(1), -1 + 1.0 / 9, 1e-6);
    EXPECT_EQ(peak(25), peak(10));
    EXPECT_LT(peak(10), peak(9));
}

TEST(ReliefFromImage, Refusals) {
    const Image ok = greyImage(4, 4, [](int, int) { return 0; });
    const std::string bad = "Szerokość i głębokość płaskorzeźby muszą być dodatnie.";
    for (const auto& [width, depth] : {std::pair{0.0, 1.0}, {10000.0, 1.0}, {NAN, 1.0}, {10.0, 0.0}, {10.0, 1000.0}, {10.0, INFINITY}})
        EXPECT_EQ(thrownMessage([&, &width = width, &depth = depth] { Relief::fromImage(ok, width, depth, false, 0, 0, 0, 0); }), bad) << width << " " << depth;
    // A picture of one column or one row: its size, the least a relief needs and what to do, from the
    // decoded picture and from its header alike.
    for (const auto& [columns, rows] : {std::pair{65535, 1}, {1, 100}, {1, 1}}) {
        const Image line = greyImage(columns, rows, [](int, int) { return 0; });
        const std::string message = "Obraz ma " + std::to_string(columns) + " × " + std::to_string(rows) +
                                    " pikseli, a płaskorzeźba potrzebuje co najmniej 2 × 2 — wybierz obraz szerszy i "
                                    "wyższy niż 1 piksel.";
        EXPECT_EQ(thrownMessage([&] { Relief::fromImage(line, 10, 1, false, 0, 0, 0, 0); }), message);
        EXPECT_EQ(Relief::imageSizeRefusal(10, columns, rows), message);
    }
    EXPECT_EQ(Relief::imagePixelsRefusal(2, 2), std::nullopt);
    Image broken = ok;
    broken.rgba.pop_back();
    EXPECT_EQ(thrownMessage([&] { Relief::fromImage(broken, 10, 1, false, 0, 0, 0, 0); }), "Nie można odczytać obrazu.");
    // Its proportions make a picture 10 mm wide as long as the machine range, or just below it.
    const Image tall = greyImage(2, 2000, [](int, int) { return 0; });
    EXPECT_EQ(thrownMessage([&] { Relief::fromImage(tall, 10, 1, false, 0, 0, 0, 0); }),
              "Płaskorzeźba z tego obrazu byłaby dłuższa niż 10 000 mm.");
    EXPECT_NEAR(Relief::fromImage(tall, 9.999, 1, false, 0, 0, 0, 0).maxY(), 9999, 1);
}

TEST(ReliefShading, SizesAndColours) {
    const auto grid = [](int nx, int ny) { return Relief{0, 0, 1, nx, ny, std::vector<float>(static_cast<size_t>(nx) * ny, -1)}; };
    auto image = grid(3, 3).shadedImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 3);
    // A flat grid: s = 0.62, t = 0.
    EXPECT_EQ(image->pixel(1, 1)[0], static_cast<int>(0.62 * 0.55 * 290));
    EXPECT_EQ(image->pixel(1, 1)[3], 255);
    EXPECT_FALSE(grid(1, 5).shadedImage());
    image = grid(3200, 10).shadedImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 1600);
    EXPECT_EQ(image->height, 5);

    // Upright: the grid's top row is the picture's first row. There it rises from the row below, so it
    // faces away from the light from the picture's top: s = (-0.6 * 0.5 + 0.62) / sqrt(1.25), t = 1.
    Relief slope = grid(4, 4);
    for (int c = 0; c < 4; ++c) slope.z[12 + c] = 0;
    image = slope.shadedImage();
    const double s = (-0.6 * 0.5 + 0.62) / std::sqrt(1.25);
    EXPECT_EQ(image->pixel(1, 0)[0], static_cast<int>(s * 0.95 * 290));
    EXPECT_EQ(image->pixel(1, 0)[2], static_cast<int>(s * 0.57 * 290));
    EXPECT_EQ(image->pixel(1, 3)[0], static_cast<int>(0.62 * 0.55 * 290));
}

TEST(ReliefMesh, TriangleCountAndClosure) {
    EXPECT_EQ(Relief({0, 0, 1, 2, 2, {0, 0, 0, 0}}).triangles(-1).size(), 12u);
    const Relief r{0, 0, 1, 5, 4, std::vector<float>(20, -2)};
    EXPECT_EQ(r.triangles(-3).size(), static_cast<size_t>(4 * 4 * 3 + 4 * 4 + 4 * 3));
    // Every edge is shared by exactly two triangles running in opposite directions.
    std::map<std::pair<std::tuple<double, double, double>, std::tuple<double, double, double>>, int> edges;
    for (const Tri3& t : r.triangles(-3))
        for (auto [p, q] : {std::pair{t.a, t.b}, {t.b, t.c}, {t.c, t.a}})
            ++edges[{{p.x, p.y, p.z}, {q.x, q.y, q.z}}];
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
}

// admesh reads our binary STL of a relief's closed mesh: one part, closed, consistently wound, and
// normals as written.
TEST(ReliefMesh, AdmeshFindsAClosedSolid) {
    if (std::system("command -v admesh >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "MISSING ORACLE: admesh (Debian package admesh) is not installed: the relief STL was NOT checked";
    test::TempFolder folder;
    Relief r{0, 0, 1, 10, 10, std::vector<float>(100, -5)};
    test::writeAll(folder / "relief.stl", STLFile::binary(r.triangles(-6)));
    const std::string command = "admesh '" + (folder / "relief.stl").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    const auto value = [&](const std::string& label) {
        std::smatch m;
        const std::regex pattern(label + R"(\s*:\s*(\S+))");
        return std::regex_search(out, m, pattern) ? m[1].str() : std::string("?");
    };
    EXPECT_EQ(value("Number of parts"), "1") << out;
    EXPECT_EQ(value("Total disconnected facets"), "0") << out;
    EXPECT_EQ(value("Backwards edges"), "0") << out;
    EXPECT_EQ(value("Normals fixed"), "0") << out;
    EXPECT_NEAR(std::stod(value("Volume")), 81, 1e-3) << out;
}

}  // namespace
}  // namespace qv
