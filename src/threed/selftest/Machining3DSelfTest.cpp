// The built-in self-test of 3D models and machining: every fixture is built in memory.
#include "threed/selftest/Machining3DSelfTests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/selftest/SelfTestChecks.h"
#include "cam/selftest/CAMSelfTestSupport.h"
#include "document/Project.h"
#include "nc/StockSimulation.h"
#include "platform/CAMError.h"
#include "platform/Image.h"
#include "threed/DropCutter.h"
#include "threed/Machining3D.h"
#include "threed/Machining3DQuality.h"
#include "threed/Machining3DSettings.h"
#include "threed/Machining3DWriter.h"
#include "threed/MeshPlacement.h"
#include "threed/Models3D.h"
#include "threed/Relief.h"
#include "threed/ReliefCache.h"
#include "threed/Roughing3D.h"
#include "threed/Finishing3D.h"
#include "threed/STLFile.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

// Follows a model from triangles or picture to height grid, drop cutter, toolpath, G-code and
// simulated stock, then through storage in a project. The main fixtures are a stepped block made
// of two boxes and a hemisphere on a flat floor, whose exact heights can be worked out by hand.
// Results are reused as references: the cutter with an allowance judges the roughing moves, the
// ball cutter judges the finishing moves, and the simulation judges whole programs against the
// same grids.
std::vector<Tri3> box3(const V& a, const V& b) {
    // Each corner picks every coordinate from a (0) or b (1).
    const auto corner = [&](int x, int y, int z) { return V(x ? b.x : a.x, y ? b.y : a.y, z ? b.z : a.z); };
    // The corners run counter-clockwise as seen from outside, so the right-hand rule gives outward
    // normals.
    static constexpr int faces[6][4][3] = {
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},  // top
        {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},  // bottom
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},  // front
        {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},  // back
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},  // left
        {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},  // right
    };
    std::vector<Tri3> result;
    for (const auto& face : faces) {
        V c[4];
        for (int i = 0; i < 4; ++i) c[i] = corner(face[i][0], face[i][1], face[i][2]);
        // Both triangles start at corner 0 and share the diagonal to corner 2, which keeps the
        // winding of the face.
        result.push_back({c[0], c[1], c[2]});
        result.push_back({c[0], c[2], c[3]});
    }
    return result;
}

namespace {

bool machiningNear(double a, double b, double t) { return std::fabs(a - b) < t; }

std::string integerText(std::int64_t v) { return std::to_string(v); }

// One height of a grid whose origin is (0, 0).
double zAt(const Relief& relief, double x, double y) {
    // Cells are stored row by row: with 300 columns of 0.1 mm, the point (15, 15) falls in row
    // 150, column 150, at index 45150.
    const auto index = static_cast<std::size_t>(relief.nx * static_cast<std::int64_t>(std::floor(y / relief.cell)) +
                                                static_cast<std::int64_t>(std::floor(x / relief.cell)));
    return relief.z.at(index);
}

// The same normal is written for every facet whichever way it faces; the check that uses this text
// counts triangles and does not look at normals.
std::string asciiSTL(const std::vector<Tri3>& mesh) {
    std::string text = "solid test\n";
    for (const Tri3& t : mesh) {
        text += "facet normal 0 0 1\nouter loop\n";
        for (const V& v : {t.a, t.b, t.c})
            text += "vertex " + shortestText(v.x) + " " + shortestText(v.y) + " " + shortestText(v.z) + "\n";
        text += "endloop\nendfacet\n";
    }
    return text + "endsolid test\n";
}

// A 200 × 100 grey ramp, dark at the left, every row alike.
Image rampPicture() {
    Image image;
    image.width = 200;
    image.height = 100;
    image.rgba.resize(200 * 100 * 4);
    for (int row = 0; row < 100; ++row)
        for (int c = 0; c < 200; ++c) {
            // Column 0 gives 0, column 100 gives 128 and column 199 gives 255, so the ramp uses
            // the full grey range.
            const auto v = static_cast<std::uint8_t>(std::floor(c / 199.0 * 255));
            std::uint8_t* p = image.rgba.data() + (static_cast<std::size_t>(row) * 200 + c) * 4;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return image;
}

using CAMSelfTest::isFeed;

// The feed moves that go down into a new depth, split into ramps (with horizontal travel) and straight
// plunges (none) that end at a depth other than the listed ones.
struct Descents {
    std::int64_t ramps = 0;
    // Drop divided by horizontal travel, the tangent of the ramp angle: 0.05 means 0.05 mm down
    // per mm travelled.
    double steepest = 0;
    std::int64_t plunges = 0;
};

// Each move is measured from the end of the one before it, so the first has nothing to compare
// with and the loop starts at 1.
Descents descents(const std::vector<Move>& moves, std::initializer_list<double> ignoredDepths) {
    Descents d;
    for (std::size_t i = 1; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const V& p = moves[i - 1].p;
        // Leaves out rapids and feeds that stay level or rise; the 1e-9 keeps rounding noise from
        // counting as a descent.
        if (!isFeed(m) || !(m.p.z < p.z - 1e-9)) continue;
        const double travel = std::hypot(m.p.x - p.x, m.p.y - p.y);
        if (travel > 1e-9) {
            ++d.ramps;
            // The largest ratio is kept, so one ramp that is too steep shows up however many
            // gentle ones there are.
            d.steepest = std::max(d.steepest, (p.z - m.p.z) / travel);
        } else if (travel < 1e-9 &&
                   std::none_of(ignoredDepths.begin(), ignoredDepths.end(), [&](double z) { return machiningNear(m.p.z, z, 1e-9); })) {
            ++d.plunges;
        }
    }
    return d;
}

// A hemisphere of radius 10 on a 30 × 30 mm floor at Z -10, with its top at Z 0 and its axis at
// (15, 15).
Relief domeGrid() {
    Relief dome;
    dome.cell = 0.1;
    dome.nx = dome.ny = 300;
    dome.z.assign(300 * 300, -10.0f);
    for (int row = 0; row < 300; ++row)
        for (int column = 0; column < 300; ++column) {
            // Heights are taken at cell centres, measured from the axis; column 0 lies at x
            // -14.95.
            const double x = (column + 0.5) * 0.1 - 15, y = (row + 0.5) * 0.1 - 15;
            const double r2 = x * x + y * y;
            // The sphere's centre is at Z -10, so at a distance of 6 from the axis the height is 8
            // - 10 = -2. Cells from radius 10 outwards keep the floor value.
            if (std::sqrt(r2) < 10) dome.z[static_cast<std::size_t>(row) * 300 + column] = static_cast<float>(std::sqrt(100 - r2) - 10);
        }
    return dome;
}

}  // namespace

std::int64_t runMachining3DTests() {
    SuiteChecks checks("3D", "3D: ");

    // A 30 × 30 × 1 plate carrying a 10 × 10 × 5 block. It stands away from the origin, so the
    // placement has something to move.
    std::vector<Tri3> step = box3(V(100, 100, 0), V(130, 130, 1));
    for (const Tri3& t : box3(V(110, 110, 1), V(120, 120, 6))) step.push_back(t);
    const std::string stl = STLFile::binary(step);
    // Binary STL has an 80-byte header, a 4-byte count and 50 bytes per triangle: 84 + 24 × 50 =
    // 1284.
    checks.check(stl.size() == 1284 && STLFile::parse(stl).size() == 24, "binary STL write/read");
    checks.check(STLFile::parse(asciiSTL(step)).size() == 24, "ASCII STL read");
    checks.rejects("non-STL data rejected", [] { STLFile::parse("hello"); });

    const std::vector<Tri3> placed = MeshPlacement().apply(step);
    const STLFile::Bounds b = STLFile::bounds(placed);
    checks.check(machiningNear(b.min.x, 0, 1e-9) && machiningNear(b.min.y, 0, 1e-9) && machiningNear(b.max.z, 0, 1e-9) && machiningNear(b.min.z, -6, 1e-9),
                 "placement: corner at 0,0, top at Z 0");
    MeshPlacement yUp;
    yUp.scale = 2;
    yUp.up = "Y";
    // The 6 mm height doubles to 12 and comes to lie along X, while a 30 mm side stands up as 60
    // mm.
    const STLFile::Bounds turned = STLFile::bounds(yUp.apply(step));
    checks.check(machiningNear(turned.max.x - turned.min.x, 12, 1e-9) && machiningNear(turned.max.z - turned.min.z, 60, 1e-9),
                 "Y-up model rotated and scaled ×2");

    // The placed block covers x and y 10 to 20. The grid holds the upper surface, so its lowest
    // value is the plate's top at -5, not its underside at -6.
    const Relief stepGrid = Relief::fromMesh(placed, 0.1);
    checks.check(machiningNear(zAt(stepGrid, 15, 15), 0, 1e-6) && machiningNear(zAt(stepGrid, 3, 3), -5, 1e-6) && machiningNear(stepGrid.lowest(), -5, 1e-6),
                 "relief: block top 0, plate top −5");
    // A 6 mm flat tool reaches 3 mm. At x 8 the block's edge at 10 is 2 mm away and holds the tool
    // up; at 6.5 it is 3.5 mm away and the tool drops to the plate.
    const DropCutter flat(stepGrid, Tool3D{6, false}, 0, false);
    checks.check(machiningNear(flat.height(8, 15), 0, 1e-6) && machiningNear(flat.height(6.5, 15), -5, 1e-6),
                 "flat tool rests on the block edge within its radius only");
    // The allowance of 0.5 makes the reach 3.5 mm and lifts the result by 0.5. At x 6.6 the edge
    // is 3.4 mm away, so the block still counts and gives 0 + 0.5; over the plate it is -5 + 0.5.
    const DropCutter grown(stepGrid, Tool3D{6, false}, 0.5, false);
    checks.check(machiningNear(grown.height(6.6, 15), 0.5, 1e-6) && machiningNear(grown.height(3, 3), -4.5, 1e-6),
                 "allowance widens and raises the tool");
    // At x 1 the tool reaches to x -2, beyond the grid. With the last argument true, that outside
    // counts as material up to Z 0.
    const DropCutter inside(stepGrid, Tool3D{6, false}, 0, true);
    checks.check(machiningNear(inside.height(1, 15), 0, 1e-6), "stay inside: stock outside the outline holds the tool at Z 0");

    const Relief dome = domeGrid();
    // Ball radius 2 on sphere radius 10 keeps the centres 12 mm apart. At 6 mm from the axis the
    // ball's centre is √(144 - 36) = 10.392 above the sphere's, so its tip is at -10 + 10.392 - 2
    // = -1.608.
    const DropCutter ball(dome, Tool3D{4, true}, 0, false);
    checks.check(machiningNear(ball.height(21, 15), -1.607695154586736, 0.04) && machiningNear(ball.height(15, 15), 0, 0.01),
                 "ball drop-cutter on a sphere within the grid accuracy");
    checks.check(machiningNear(ball.height(1, 1), -10, 1e-6), "ball on the flat floor");

    Machining3DSettings s1;
    s1.stepDown = 1.5;
    s1.roughStepOver = 2.5;
    s1.finishStepOver = 0.5;
    const std::vector<Move> rough = Machining3D::roughing(stepGrid, s1);
    double lowest = std::numeric_limits<double>::infinity();
    // Depths are kept as whole thousandths of a millimetre, so levels that differ by rounding meet
    // in one entry; -1.5 becomes -1500.
    std::set<long long> levels;
    bool aboveModel = true;
    for (const Move& m : rough) {
        if (!isFeed(m)) continue;
        lowest = std::min(lowest, m.p.z);
        levels.insert(std::llround(m.p.z * 1000));
        // The cutter with the same allowance gives the lowest permitted height at each feed's end
        // point.
        if (m.p.z < grown.height(m.p.x, m.p.y) - 1e-6) aboveModel = false;
    }
    checks.check(machiningNear(lowest, -4.5, 1e-6), "roughing reaches plate + allowance (−4,5)");
    checks.check(levels.count(-1500) && levels.count(-3000) && levels.count(-4500), "Z levels every 1,5 mm");
    checks.check(aboveModel, "roughing never below the model + allowance");
    bool straightDown = true;
    for (std::size_t i = 1; i < rough.size(); ++i) {
        // Looks at the first feed after each rapid: it must keep x and y and go down.
        if (!rough[i - 1].rapid || !isFeed(rough[i])) continue;
        const V& a = rough[i - 1].p;
        const V& p = rough[i].p;
        if (!(machiningNear(a.x, p.x, 1e-9) && machiningNear(a.y, p.y, 1e-9) && p.z < a.z)) straightDown = false;
    }
    checks.check(straightDown, "roughing plunges straight down after rapids");
    // Straight descents that end at 0, -1.5 or -3 are left out of the plunge count. The limit on
    // steepness is tan 3°, about 0.0524078, plus 1e-9 for rounding.
    const Descents ramped = descents(rough, {0, -1.5, -3});
    checks.check(ramped.ramps >= 1 && ramped.steepest <= 0.0524077802830412,
                 "roughing ramps in at 3° (" + integerText(ramped.ramps) + " ramp moves)");
    Machining3DSettings vertical = s1;
    // With angle 0 the same model is roughed without ramps, which gives the number of plunges to
    // compare with.
    vertical.rampAngle = 0;
    const Descents plunged = descents(Machining3D::roughing(stepGrid, vertical), {0, -1.5, -3});
    // Ramping must leave fewer than a quarter of the plunges: against 20 without ramps, at most 4
    // may remain.
    checks.check(4 * ramped.plunges < plunged.plunges, "ramps replace most straight plunges into material (" +
                                                           integerText(plunged.plunges) + " → " + integerText(ramped.plunges) + ")");
    Machining3DSettings steep = s1;
    steep.rampAngle = 60;
    checks.rejects("ramp angle above 45° refused", [&] { steep.validate(); });

    const NCProgram roughProgram = Machining3D::program("t", "r", rough, 2, 6, false, 1000, 5, {});
    // Replays the G-code moves in simulated stock, a test of the toolpath that does not go through
    // the drop cutter. The small gouge limit leaves room for the resolution of the grids.
    const StockHeightmap roughed = StockSimulation::run({roughProgram}, 6, 0, 90, sampleRun(), 200'000);
    checks.check(roughed.rapidsInMaterial == 0 && Machining3D::quality(roughed, stepGrid).gouge < 0.06,
                 "roughing: no rapids in material, no gouge");

    Machining3DSettings s2;
    s2.roughing = false;
    // The same 4 mm as the ball cutter built above, which is therefore a valid reference for these
    // moves.
    s2.finishDiameter = 4;
    s2.finishStepOver = 0.4;
    s2.direction = "X";
    const std::vector<Move> finish = Machining3D::finishing(dome, s2);
    std::int64_t feeds = 0;
    bool onSurface = true;
    for (const Move& m : finish) {
        if (!isFeed(m)) continue;
        ++feeds;
        // Bounds the moves from below, with 0.003 mm of tolerance. Material left above the surface
        // is judged further down, by the quality of the simulated stock.
        if (m.p.z < ball.height(m.p.x, m.p.y) - 0.003) onSurface = false;
    }
    checks.check(onSurface, "finishing points sit on the drop-cutter surface");
    checks.check(feeds < 22876, "collinear points removed");

    Machining3DSettings s3;
    s3.stepDown = 3;
    s3.roughStepOver = 3;
    s3.allowance = 0.5;
    s3.finishDiameter = 4;
    s3.finishStepOver = 0.4;
    s3.direction = "X";
    const std::vector<NCProgram> programs = Machining3D::generate(dome, s3, "Kopuła");
    // The size is tested first, so the second program is read only when it exists. Roughing comes
    // before finishing, and the simulation below cuts them in that order.
    checks.check(programs.size() == 2 && programs[1].toolProfile == "BallNose", "rough + finish programs");
    const StockHeightmap domeStock = StockSimulation::run(programs, 12, 0, 90, sampleRun(), 250'000);
    const Machining3D::Quality q = Machining3D::quality(domeStock, dome);
    checks.check(q.gouge < 0.08, "simulated result does not gouge the dome (" + shortestText(q.gouge) + ")");
    // Passes 0.4 mm apart with a ball of radius 2 leave ridges of about 2 - √(4 - 0.04) = 0.01 mm
    // on level ground. The maximum is far wider because the ball cannot fill the corner where the
    // dome's steep foot meets the floor.
    checks.check(q.meanLeft < 0.15 && q.maxLeft < 2.1, "scallops small after 0,4 mm ball finishing (" +
                                                            shortestText(q.meanLeft) + " / " + shortestText(q.maxLeft) + ")");
    checks.check(domeStock.rapidsInMaterial == 0, "no rapid moves into material");
    const std::string& text = programs[1].text;
    // A very small coordinate could be printed as 1e-7, so the text is searched for "e-" as well
    // as for "nan".
    checks.check(text.find("T8 M6") != std::string::npos && text.find("G64") != std::string::npos &&
                     text.size() >= 4 && text.ends_with("M30\n") && text.find("e-") == std::string::npos &&
                     text.find("nan") == std::string::npos,
                 "3D G-code header, tool change, no exponents");

    StockHeightmap stamped(-5, -5, 5, 5, 0, -10, 40'000);
    // One touch of a 6 mm ball with its tip at -3 puts its centre at Z 0. At 2 mm from the axis
    // the cut is then √(9 - 4) = 2.236 deep.
    stamped.stamp(0, 0, -3, StockSimTool(6, std::nullopt, true));
    checks.check(machiningNear(stamped.surface(0.01, 0.01), -3, 0.01) && machiningNear(stamped.surface(2, 0.01), -2.23606797749979, 0.06),
                 "ball nose shape in the stock simulation");

    const Image picture = rampPicture();
    // The picture is twice as wide as it is high, so a width of 50 mm gives a height of 25,
    // starting from the corner (10, 20).
    const Relief pictureGrid = Relief::fromImage(picture, 50, 5, false, 0, 10, 20, 0);
    checks.check(machiningNear(pictureGrid.maxY() - pictureGrid.minY, 25, 0.3) && machiningNear(pictureGrid.minX, 10, 1e-9) &&
                     machiningNear(pictureGrid.minY, 20, 1e-9),
                 "relief size from the picture aspect");
    // Indices below nx lie in the first row, so entry 5 is near the dark left edge and nx - 3 near
    // the bright right one. The size test guards both.
    checks.check(pictureGrid.nx > 5 && machiningNear(pictureGrid.z[5], -5, 0.3) && machiningNear(pictureGrid.z[static_cast<std::size_t>(pictureGrid.nx - 3)], 0, 0.3),
                 "dark low, bright high");
    // Inverting turns the dark left edge into the high side. With the top lowered to -1 and a
    // depth of 5, the right side ends near -6.
    const Relief inverted = Relief::fromImage(picture, 50, 5, true, 2, 0, 0, -1);
    checks.check(inverted.nx > 3 && machiningNear(inverted.z[2], -1, 0.4) && machiningNear(inverted.z[static_cast<std::size_t>(inverted.nx - 3)], -6, 0.4),
                 "inverted relief, below a lowered top");
    checks.check(pictureGrid.shadedImage().has_value() && !dome.triangles(-11).empty(),
                 "shaded preview and STL mesh of the relief");

    Machining3DSettings s4;
    s4.roughTool = 5;
    s4.finishStepOver = 0.25;
    s4.direction = "XY";
    s4.stayInside = true;
    Project project = Project::blank();
    ReliefCache reliefs;
    // The model comes first because its id links the settings to it. Its name combines two
    // hyphens, a semicolon and non-ASCII letters to try the escaping.
    const std::int64_t id = addModel3D(project, reliefs, "stl", "Pokrętło -- ząb;1", stl,
                                       {{"scale", "1"}, {"up", "Z"}, {"x", "5"}, {"y", "5"}, {"top", "0"}, {"cell", "0.2"}});
    setMachining3D(project, s4, id);
    const std::string bytes = project.data();
    // The raw letters must not follow "name=" in the file, while the unescaped start of the
    // comment must be there.
    checks.check(bytes.find("<!--Quorvane.Model3D.v1 id=1;kind=stl;name=Pokręt") == std::string::npos &&
                     bytes.find("Quorvane.Model3D.v1 id=1;kind=stl;") != std::string::npos,
                 "model stored as an XML comment, name escaped");
    // Read back from the saved text, so the mesh bytes, name and settings compared below must all
    // have come through the file.
    Project reloaded(bytes);
    const std::vector<ReliefModel> models = models3D(reloaded);
    checks.check(models.size() == 1 && models[0].name == "Pokrętło -- ząb;1" && models[0].bytes() == stl,
                 "model survives save/load");
    checks.check(machining3D(reloaded, models[0].id) == s4, "3D machining settings survive save/load");
    // Rebuilds the grid from the stored model; the corner at x 5, the 0.2 mm cell and the top at 0
    // repeat the values given when it was added.
    const auto stored = reliefs.relief(models[0]);
    checks.check(machiningNear(stored->minX, 5, 1e-9) && machiningNear(stored->cell, 0.2, 1e-9) && machiningNear(stored->highest(), 0, 1e-6),
                 "stored placement rebuilt");
    // Removing the model must also take away its machining settings, so the saved text is searched
    // for their comment.
    removeModel3D(reloaded, models[0].id);
    checks.check(models3D(reloaded).empty() && reloaded.data().find("Quorvane.Machining3D") == std::string::npos,
                 "model and its settings removed");

    // The second point is 0.001 off the line between its neighbours, within the 0.002 tolerance,
    // and is dropped. The third is a real corner, about 0.63 off the line from start to end, and
    // stays.
    const std::vector<V> thinned = Machining3D::simplify({V(0, 0, 0), V(1, 0.001, 0), V(2, 0, 0), V(3, 1, 0)}, 0.002);
    checks.check(thinned.size() == 3 && thinned.front() == V(0, 0, 0) && thinned.back() == V(3, 1, 0),
                 "simplify keeps corners and ends");
    return checks.passed();
}

}  // namespace qv
