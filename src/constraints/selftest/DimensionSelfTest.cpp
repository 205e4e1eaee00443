// Self-test suite of dimensions: driving rectangles, lines, circles and corners, refusals that leave the
// document unchanged, marker storage and text, the drawing number format, and the stock height grid.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/selftest/SelfTestChecks.h"
#include "document/selftest/ProjectProbes.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "constraints/selftest/ConstraintSelfTests.h"
#include "document/DimensionMarker.h"
#include "document/DrawingNumber.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "nc/StockSimulation.h"
#include "platform/CAMError.h"
#include "sketch/VertexEditing.h"
#include "document/selftest/RefusalCheck.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Gives the vertices as text so that before and after can be compared exactly, without a tolerance
// that could hide a small shift.
std::vector<std::string> vertexTexts(const Project& project, const std::string& id) {
    std::vector<std::string> texts;
    for (const V& v : verticesOf(project, id)) texts.push_back(v.string());
    return texts;
}

// A NaN value compares false, so the helpers below return NaN for something missing and the check
// fails without a separate test.
bool dimensionNear(double value, double expected, double tolerance) { return std::fabs(value - expected) < tolerance; }

double shapeOption(const Project& project, const std::string& id, const std::string& key) {
    const auto option = dimensionOption(project, id, key);
    return option ? option->value : std::numeric_limits<double>::quiet_NaN();
}

// The diameter as stored on the shape, before its transform is applied; for a scaled circle it
// differs from the size seen in the drawing.
double storedDiameter(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    const auto d = shape ? shape->diameter() : std::nullopt;
    return d ? *d : std::numeric_limits<double>::quiet_NaN();
}


// The height of the grid cell that holds (x, y).
double surfaceAt(const StockHeightmap& map, double x, double y) {
    // Floor, not truncation: a point 0.4 of a cell left of the grid must give -1 and be rejected,
    // whereas a plain cast would give cell 0.
    const auto ix = static_cast<std::int64_t>(std::floor((x - map.minX) / map.cell));
    const auto iy = static_cast<std::int64_t>(std::floor((y - map.minY) / map.cell));
    if (ix < 0 || iy < 0 || ix >= map.nx || iy >= map.ny) return std::numeric_limits<double>::quiet_NaN();
    return map.height(ix, iy);
}

// The two helpers differ only in the second field, which marks a rapid move.
Move feed(double x, double y, double z) { return Move{V(x, y, z), false, std::nullopt, std::nullopt}; }
Move rapid(double x, double y, double z) { return Move{V(x, y, z), true, std::nullopt, std::nullopt}; }

}  // namespace

// Projects A, B and D are each edited step by step, so later expectations rest on the sizes,
// transforms and markers left by earlier calls. The stock simulation checks at the end use no
// project.
std::int64_t runDimensionTests() {
    SuiteChecks checks("Dimension", "Dimension: ");

    Project A = Project::blank();
    const std::string R = A.addRect(V(10, 20), 60, 40);
    setDimension(A, R, "width", 100);
    // The left side stays at x = 10, so a width of 100 puts the right side at 110.
    checks.check(verticesOf(A, R).size() >= 3 && dimensionNear(verticesOf(A, R)[2].x, 110, 1e-8),
                 "rectangle width changes both vertices");
    setDimension(A, R, "height", 25);
    checks.check(dimensionNear(shapeOption(A, R, "width"), 100, 1e-8) && dimensionNear(shapeOption(A, R, "height"), 25, 1e-8),
                 "independent rectangle dimensions");
    // Each driven key, width and height, has left one marker on the shape.
    checks.check(visibleDimensions(A, R).size() == 2, "persistent dimension markers");
    {
        Project back(A.data());
        checks.check(visibleDimensions(back, R).size() == 2, "CB dimension roundtrip");
    }
    // Once the rectangle is turned, its width is no longer a difference of x coordinates, so it
    // has to be measured along its own side.
    A.affine({R}, V(10, 20), 37, 1, 1);
    setDimension(A, R, "width", 75);
    checks.check(dimensionNear(shapeOption(A, R, "width"), 75, 1e-8), "rotated world dimension");
    checks.check(refusedUnchanged(A, [&] { setDimension(A, R, "width", 0); }), "reject zero atomically");
    // NaN needs its own case: it is neither above nor below zero, so a range test written as
    // `value <= 0` would let it through.
    checks.check(refusedUnchanged(A, [&] { setDimension(A, R, "width", std::numeric_limits<double>::quiet_NaN()); }),
                 "reject NaN atomically");
    checks.check(refusedUnchanged(A, [&] { setDimension(A, R, "bogus", 4); }), "reject stale key atomically");

    const std::string L = A.addPolyline({V(0, 0), V(3, 4)}, false);
    setDimension(A, L, "edge:0", 10);
    {
        const std::vector<V> l = verticesOf(A, L);
        // The line (0, 0) to (3, 4) is 5 long; doubling it to 10 along the same direction ends at
        // (6, 8).
        checks.check(l.size() == 2 && dimensionNear(l[1].x, 6, 1e-8) && dimensionNear(l[1].y, 8, 1e-8), "length preserves direction and start");
    }
    const std::string C = A.addCircle(V(0, 0), 20);
    A.affine({C}, V(0, 0), 20, 2, 2);
    setDimension(A, C, "diameter", 50);
    // The transform scales by 2, so a diameter of 50 in the drawing is stored as 25.
    checks.check(dimensionNear(storedDiameter(A, C), 25, 1e-8), "scaled circle world diameter");
    // Unequal scales turn the circle into an ellipse, which no single diameter describes.
    A.affine({C}, V(0, 0), 0, 2, 1);
    checks.check(refusedUnchanged(A, [&] { setDimension(A, C, "diameter", 30); }), "ellipse blocked");
    clearDimensions(A, R);
    checks.check(visibleDimensions(A, R).empty(), "remove annotation preserves geometry");
    // The 0.5 is the bulge of the first point and makes edge 0 an arc, while an edge length can
    // drive only a straight segment.
    const std::string Q = A.addPolyline({V(0, 0, 0, 0.5), V(10, 0)}, false);
    checks.check(refusedUnchanged(A, [&] { setDimension(A, Q, "edge:0", 20); }), "arc unsupported without mutation");
    {
        xmlNode* tab = A.root();
        // Each pass descends one level, creating the element if it is absent, so `tab` ends at the
        // innermost one.
        for (const char* name : {"parts", "part", "machineops", "mop", "Tabs", "tab"}) tab = ensure(tab, name);
        setText(appendElement(tab, "ParentEntityID"), L);
        // The tree was edited directly, so the project has to be marked as changed and read again
        // before the next edit relies on it.
        A.setChanged(true);
        A.reload();
    }
    // The same edge of L was driven to 10 earlier, so the tab entry that now names L is what
    // causes the refusal.
    checks.check(refusedUnchanged(A, [&] { setDimension(A, L, "edge:0", 20); }), "saved tabs block resizing");
    {
        // The markers of R were already cleared above, so this covers clearing a shape that has
        // none.
        const std::vector<std::string> before = vertexTexts(A, R);
        clearDimensions(A, R);
        checks.check(vertexTexts(A, R) == before, "clear only removes annotations");
    }

    Project B = Project::blank();
    const std::string S = B.addRect(V(0, 0), 20, 10);
    // An attribute the program does not know must survive an edit of the shape that carries it.
    setAttr(B.shape(S)->node(), "future-data", "keep");
    B.setChanged(true);
    setDimension(B, S, "height", 17);
    checks.check(!B.shapes().empty() && B.shapes().front().id() == S &&
                     attr(B.shapes().front().node(), "future-data") == std::optional<std::string>("keep"),
                 "ID and unknown XML preserved");
    // Raising only corner 2 from y = 17 to 19 leaves corner 3 behind. The shape is no longer a
    // rectangle, so a height marker would describe nothing.
    setVertexWorld(B, S, 2, V(20, 19));
    checks.check(visibleDimensions(B, S).empty(), "invalid rectangle annotation is not stale");
    // Numbers are rounded to three decimals, so 0.12345 becomes 0,123, and a whole number gets no
    // comma.
    checks.check(drawingNumber(12.5) == "12,5" && drawingNumber(20) == "20" && drawingNumber(0.12345) == "0,123",
                 "decimal comma without trailing zeros");

    Project D = Project::blank();
    const std::string K = D.addCircle(V(0, 0), 20);
    {
        const auto radius = dimensionOption(D, K, "radius");
        checks.check(radius && radius->label() == "R10", "radius label");
        const auto diameter = dimensionOption(D, K, "diameter");
        checks.check(diameter && diameter->label() == "Ø20", "diameter label");
    }
    // The last argument is the label offset, stored in the marker along with the new size. Radius
    // 7.5 is stored as diameter 15.
    setDimension(D, K, "radius", 7.5, 30);
    checks.check(dimensionNear(storedDiameter(D, K), 15, 1e-9), "radius drives diameter");
    {
        const std::vector<CADDimension> shown = visibleDimensions(D, K);
        checks.check(!shown.empty() && shown.front().offset == std::optional<double>(30), "placement stored");
    }
    const std::string M = D.addPolyline({V(0, 0), V(3, 4)}, false);
    // Drives only the x distance of the edge, from 3 to 6. The end point keeps y = 4, so the slope
    // of the line changes.
    setDimension(D, M, "hedge:0", 6);
    {
        const std::vector<V> m = verticesOf(D, M);
        checks.check(m.size() == 2 && dimensionNear(m[1].x, 6, 1e-9) && dimensionNear(m[1].y, 4, 1e-9), "horizontal dimension keeps Y");
    }
    // Starts from the end point (6, 4) left by the horizontal dimension and lowers only its y, to
    // 1.
    setDimension(D, M, "vedge:0", 1);
    {
        const std::vector<V> m = verticesOf(D, M);
        checks.check(m.size() == 2 && dimensionNear(m[1].x, 6, 1e-9) && dimensionNear(m[1].y, 1, 1e-9), "vertical dimension keeps X");
    }
    // The corner at (0, 0) lies between the directions to (10, 0) and (0, 10), hence 90.
    const std::string N = D.addPolyline({V(10, 0), V(0, 0), V(0, 10)}, false);
    checks.check(dimensionNear(shapeOption(D, N, "angle:1"), 90, 1e-9), "corner angle read");
    setDimension(D, N, "angle:1", 60);
    checks.check(dimensionNear(shapeOption(D, N, "angle:1"), 60, 1e-7) && dimensionNear(shapeOption(D, N, "edge:1"), 10, 1e-9) &&
                     dimensionNear(shapeOption(D, N, "edge:0"), 10, 1e-9),
                 "angle rotates next edge, lengths kept");
    // At 180 the two edges would lie in one straight line and the corner would disappear.
    checks.check(refusedUnchanged(D, [&] { setDimension(D, N, "angle:1", 180); }), "angle 180 rejected atomically");
    {
        const std::vector<std::string> before = vertexTexts(D, N);
        // The angle already has a marker from being driven, so the new offset must go into that
        // marker; the count of one below would expose a second.
        setDimensionOffset(D, N, "angle:1", 4);
        const std::vector<CADDimension> shown = visibleDimensions(D, N);
        checks.check(vertexTexts(D, N) == before && !shown.empty() && shown.front().offset == std::optional<double>(4),
                     "moving label keeps geometry");
        checks.check(shown.size() == 1, "one marker per key");
    }
    {
        Project back(D.data());
        const std::vector<CADDimension> n = visibleDimensions(back, N);
        const std::vector<CADDimension> k = visibleDimensions(back, K);
        checks.check(!n.empty() && n.front().offset == std::optional<double>(4) && !k.empty() &&
                         k.front().offset == std::optional<double>(30),
                     "placement CB roundtrip");
    }
    // A marker that holds only a key must still be read, with its optional values left empty.
    checks.check(DimensionMarker::fromComment("VorelCAM.Dimension.v1:width") == DimensionMarker("width", std::nullopt, std::nullopt),
                 "0.4 marker still readable");
    {
        // The key itself contains a colon, so the options start at the semicolon, and the offset
        // may be negative.
        const auto marker = DimensionMarker::fromComment("VorelCAM.Dimension.v1:edge:2;off=-1.5");
        checks.check(marker && marker->offset == std::optional<double>(-1.5), "marker offset parse");
    }
    checks.check(!DimensionMarker::fromComment("VorelCAM.Dimension.v1:bad key"), "malformed marker ignored");
    // XML forbids two hyphens in a row inside a comment, so the text of a tiny negative offset
    // must not produce them.
    checks.check(DimensionMarker("edge:1", -0.00001).comment().find("--") == std::string::npos,
                 "marker is valid XML comment text");

    NCProgram p1;
    p1.toolNumber = 1;
    p1.toolDiameter = 4;
    // Two slots: along y = 0 at depth 2, and along y = 10 at depth 6. The feed between them slopes
    // down from (20, 0, 5) to (0, 10, -6).
    p1.moves = {rapid(0, 0, 5), feed(0, 0, -2), feed(20, 0, -2), rapid(20, 0, 5), feed(0, 10, -6), feed(20, 10, -6)};
    const StockHeightmap G1 = StockSimulation::run({p1}, 5, 3, 90, sampleRun(), 60000);
    checks.check(dimensionNear(surfaceAt(G1, 10, 0), -2, 1e-6), "slot depth 2 mm");
    // The cut to -6 goes 1 below the stock bottom at -5. The height map stops at the bottom, and
    // the excess is reported separately as spoilboard depth.
    checks.check(dimensionNear(surfaceAt(G1, 10, 10), -5, 1e-6) && G1.throughCells() >= 1, "through cut clamps at stock bottom");
    checks.check(dimensionNear(G1.spoilboardDepth, 1, 1e-6), "spoilboard penetration reported");
    // The retract at (20, 0) starts at -2, below the stock top, but goes straight up through the
    // slot already cut there.
    checks.check(G1.rapidsInMaterial == 0, "straight retract is not a rapid collision");
    StockHeightmap G2(0, 0, 10, 10, 0, -3, 5000);
    // The rapid travels sideways at depth 1 through uncut stock; the whole move counts once,
    // however many cells it crosses.
    G2.cut({feed(1, 1, -1), rapid(8, 8, -1)}, StockSimTool(2));
    checks.check(G2.rapidsInMaterial == 1, "sideways rapid in material reported");
    // Sampled beyond the slot ends, because the sloping feed passes (10, 5) at z = -0.5 and cuts
    // the stock between the slots.
    checks.check(dimensionNear(surfaceAt(G1, -4, 5), 0, 1e-6), "uncut stock stays at top");
    NCProgram p2;
    p2.toolProfile = "VCutter";
    p2.toolDiameter = 6;
    p2.moves = {feed(0, 0, -1), feed(10, 0, -1)};
    const StockHeightmap G3 = StockSimulation::run({p2}, 3, 2, 90, sampleRun(), 60000);
    const double h1 = surfaceAt(G3, 5, 0), h2 = surfaceAt(G3, 5, 0.6);
    // A flat cutter of diameter 6 would leave equal heights at both points. The rise 0.6 off the
    // axis shows the sloping flank, and the wide tolerance allows for the grid cells.
    checks.check(dimensionNear(h1, -1, 0.2) && h2 > h1 + 0.3, "V cutter makes a V groove");
    checks.check(G1.geometry().triangleCount() > 0, "stock mesh generated");
    return checks.passed();
}

}  // namespace qv
