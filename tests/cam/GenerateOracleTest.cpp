// Independent check of generated pocket and profile programs with GEOS (shapely): every cutting move
// below Z 0 keeps at least the tool radius from every drawn contour and island it must not cut.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "GenerateFixture.h"
#include "cam/AdvancedCAM.h"
#include "document/NumberText.h"
#include "geometry/ShapelyOracle.h"
#include "tools/selftest/SampleTools.h"

namespace qv {
namespace {

using test::baseParameters;
using test::operationProject;
using test::rect;
using test::with;

// One program and the contours its tool must keep off, as Python literals: ("poly", [(x, y), ...]) or
// ("circle", cx, cy, r).
struct OracleCase {
    // Goes between plain quotes in the script and is read back as one token, so it must hold no
    // whitespace, quote or backslash.
    std::string label;
    NCProgram program;
    // Checked as boundaries, not as filled areas: the tool may be on either side as long as it
    // stays far enough from the line.
    std::vector<std::string> keepOff;
};

// Asks for 17 digits, enough to tell any two doubles apart, so the script measures against the
// same coordinates. The comma after the last point is legal in Python, and the first point need
// not be repeated because LinearRing closes itself.
std::string polygon(const std::vector<std::pair<double, double>>& points) {
    std::string out = "(\"poly\", [";
    for (const auto& [x, y] : points) out += "(" + formatGeneral(x, 17) + "," + formatGeneral(y, 17) + "),";
    return out + "])";
}

// The corners must follow one another around the box; another order would give a ring that crosses
// itself.
std::string box(double x0, double y0, double x1, double y1) {
    return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// Takes the radius, while test::circle takes the diameter: a drawn circle of 8 is matched by a
// radius of 4 here.
std::string round(double cx, double cy, double r) {
    return "(\"circle\"," + formatGeneral(cx, 17) + "," + formatGeneral(cy, 17) + "," + formatGeneral(r, 17) + ")";
}

// The feed moves with an end below Z 0 as (x1, y1, x2, y2) tuples.
std::string cuttingSegments(const NCProgram& program) {
    // A move stores only its end, so each segment starts at the previous move's point and the loop
    // begins at index 1.
    std::string out = "[";
    for (size_t i = 1; i < program.moves.size(); ++i) {
        const Move& m = program.moves[i];
        const V& a = program.moves[i - 1].p;
        // One end below zero is enough: a ramp from Z 5 to Z -1 counts over its whole XY length. A
        // vertical plunge gives a segment of zero length, which the script turns into a Point.
        if (m.rapid || (a.z >= 0 && m.p.z >= 0)) continue;
        out += "(" + formatGeneral(a.x, 17) + "," + formatGeneral(a.y, 17) + "," + formatGeneral(m.p.x, 17) + "," +
               formatGeneral(m.p.y, 17) + "),";
    }
    return out + "]";
}

// Polygons are measured to their ring, circles exactly from centre and radius. The farthest point
// of a segment from the centre is one of its ends, so two distances give far. With r = 4, a
// segment whose nearest point is 5.5 from the centre has a gap of 1.5; one that reaches both sides
// of the circle, or touches it, has 0.
const char* kScript = R"PY(
from shapely.geometry import LineString, LinearRing, Point
def gap(seg, shape):
    line = LineString([(seg[0], seg[1]), (seg[2], seg[3])]) if (seg[0], seg[1]) != (seg[2], seg[3]) else Point(seg[0], seg[1])
    if shape[0] == "poly":
        return line.distance(LinearRing(shape[1]))
    c = Point(shape[1], shape[2]); r = shape[3]
    near = line.distance(c)
    far = max(Point(seg[0], seg[1]).distance(c), Point(seg[2], seg[3]).distance(c))
    if near > r: return near - r
    if far < r: return r - far
    return 0.0
for label, segments, shapes in CASES:
    print(label, len(segments), repr(min(gap(s, k) for s in segments for k in shapes)))
)PY";

using test::generated;

TEST(GenerateOracle, CuttingMovesKeepTheToolRadiusFromEveryContour) {
    std::vector<OracleCase> cases;
    cases.push_back({"pocket-island",
                     generated(operationProject("pocket", rect("1", 0, 0, 50, 50) + rect("2", 20, 20, 30, 30),
                                                baseParameters("pocket"), {"1", "2"})),
                     {box(0, 0, 50, 50), box(20, 20, 30, 30)}});
    cases.push_back({"pocket-circle-finish-hatch",
                     generated(operationProject(
                         "pocket", rect("1", -15, -15, 15, 15) + test::circle("2", 0, 0, 8),
                         with(baseParameters("pocket"), {{"FinishStepover", "0.3"}, {"TargetDepth", "-2"},
                                                         {"RegionFillStyle", "HorizontalHatch"}}),
                         {"1", "2"})),
                     {box(-15, -15, 15, 15), round(0, 0, 4)}});
    // The pockets lie 10 mm apart, so a link between them at cutting depth would cross both walls
    // and bring the gap to 0.
    cases.push_back({"pocket-two-vertical",
                     generated(operationProject("pocket", rect("1", 0, 0, 20, 12) + rect("2", 30, 0, 45, 25),
                                                with(baseParameters("pocket"), {{"RegionFillStyle", "VerticalHatch"}}),
                                                {"1", "2"})),
                     {box(0, 0, 20, 12), box(30, 0, 45, 25)}});
    const std::vector<std::pair<double, double>> ell = {{50, 0}, {80, 0}, {80, 10}, {60, 10}, {60, 30}, {50, 30}};
    // The L has a concave corner at (60, 10), where the tool must keep its distance from two edges
    // at once.
    cases.push_back({"profile-outside-L",
                     generated(operationProject("profile", test::pline("1", ell), baseParameters("profile"), {"1"})),
                     {polygon(ell)}});
    cases.push_back({"profile-inside-wide",
                     generated(operationProject("profile", rect("1", 0, 0, 40, 30),
                                                with(baseParameters("profile"),
                                                     {{"InsideOutside", "Inside"}, {"CutWidth", "7"}}),
                                                {"1"})),
                     {box(0, 0, 40, 30)}});
    // Lead moves below Z 0 are cutting moves like the rest, so the spiral entry and the tangent
    // exit must keep off the circle too.
    cases.push_back({"profile-circle-finish-spiral",
                     generated(operationProject(
                         "profile", test::circle("1", 0, 0, 20),
                         with(baseParameters("profile"),
                              {{"FinishStepover", "0.5"},
                               {"LeadInMove", "<LeadInType>Spiral</LeadInType><SpiralAngle>10</SpiralAngle>"},
                               {"LeadOutMove", "<LeadInType>Tangent</LeadInType><TangentRadius>5</TangentRadius>"}}),
                         {"1"})),
                     {round(0, 0, 10)}});

    // One list holds all cases, so Python runs once. It must come before kScript, whose last loop
    // reads CASES.
    std::string script = "CASES = [\n";
    for (const OracleCase& c : cases) {
        script += "(\"" + c.label + "\", " + cuttingSegments(c.program) + ", [";
        for (const std::string& k : c.keepOff) script += k + ",";
        script += "]),\n";
    }
    script += "]\n";
    script += kScript;
    const std::optional<std::string> out = test::shapely(script);
    if (!out) GTEST_SKIP() << "GEOS CHECK SKIPPED: /usr/bin/python3 with shapely (python3-shapely) is missing";

    std::istringstream lines(*out);
    size_t seen = 0;
    // Each output line is a label, a segment count and the smallest gap, separated by blanks.
    for (std::string label; lines >> label;) {
        size_t segments = 0;
        double gap = 0;
        lines >> segments >> gap;
        EXPECT_GT(segments, 0u) << label;
        // 1.5 is half the ToolDiameter of 3 from baseParameters, which no case changes; the 0.0001
        // leaves room for rounding.
        EXPECT_GE(gap, 1.5 - 0.0001) << label;
        ++seen;
    }
    // Without this count, empty or shortened output would pass, since the loop would just check
    // fewer cases.
    EXPECT_EQ(seen, cases.size()) << *out;
}

}  // namespace
}  // namespace qv
