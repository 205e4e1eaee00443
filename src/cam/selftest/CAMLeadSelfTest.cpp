// The built-in self-test of arc fitting, spiral ramps, tangent lead-ins, cut-width passes and lead
// settings after a CamBam round trip.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cam/CreateOperation.h"
#include "cam/selftest/CAMSelfTestSupport.h"
#include "cam/selftest/CAMSelfTests.h"
#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "cam/NCBody.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/RegularPolygon.h"
#include "document/Xml.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using CAMSelfTest::isFeed;
using CAMSelfTest::sameXY;

// tan 10°: the steepest descent per unit of travel a ramp may take inside the material.
constexpr double tan10 = 0.17632698070846498;

// g1 counts each line that starts with G1, including moves in Z alone, so limits on it must leave
// room for plunges as well as contour edges.
struct ParsedProgram {
    std::vector<double> arcs;  // start radius of every G2/G3 arc, in order
    int g1 = 0;                // straight feed lines
};

// The non-empty pieces between separators, as views into text (never into a temporary string).
std::vector<std::string_view> split(std::string&& text, char separator) = delete;
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // When the text ends in a separator, start equals the size once; the piece is empty and is
    // skipped. After the last piece start becomes size + 1, which ends the loop. Repeated
    // separators add nothing, and empty text gives an empty list.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The arcs and straight feed lines of G-code text; every arc must end on the circle through its start
// (one counted check per arc).
ParsedProgram parse(std::string_view text, SuiteChecks& checks) {
    ParsedProgram parsed;
    // The position starts at the origin and is carried from line to line, because a G-code line
    // may leave out a coordinate that does not change.
    double x = 0, y = 0;
    for (std::string_view line : split(text, '\n')) {
        const std::vector<std::string_view> words = split(line, ' ');
        if (words.empty()) continue;
        const std::string_view code = words.front();
        // The motion code must be the first word of the line. Lines that start with anything else
        // are skipped and leave the tracked position alone.
        if (code != "G0" && code != "G1" && code != "G2" && code != "G3") continue;
        double nx = x, ny = y, i = 0, j = 0;
        for (size_t k = 1; k < words.size(); ++k) {
            const std::string_view word = words[k];
            // split never returns an empty word, so taking the first character and the rest is
            // valid. An unreadable number becomes NaN, and if it belongs to an arc's coordinates
            // the circle check fails, since NaN is not less than the limit.
            const double value = parseDouble(word.substr(1)).value_or(std::numeric_limits<double>::quiet_NaN());
            switch (word.front()) {
                case 'X': nx = value; break;
                case 'Y': ny = value; break;
                case 'I': i = value; break;
                case 'J': j = value; break;
                default: break;
            }
        }
        if (code == "G2" || code == "G3") {
            const double cx = x + i, cy = y + j;
            const double start = std::hypot(x - cx, y - cy);
            const double end = std::hypot(nx - cx, ny - cy);
            checks.check(std::abs(start - end) < 0.0001, "arc endpoints on one circle");
            parsed.arcs.push_back(start);
        }
        if (code == "G1") ++parsed.g1;
        // Rapid moves update the position too, as the next arc measures its centre from wherever
        // the tool was left.
        x = nx;
        y = ny;
    }
    return parsed;
}

// No feed move descends more steeply than 10° while it is below the material already cut away.
bool rampsShallow(const std::vector<Move>& moves) {
    // This is one height for the whole program, not one for each place, so the test suits
    // toolpaths that follow the same contour again at each depth.
    double floor = 0;  // the stock top, then the deepest feed so far
    for (size_t i = 1; i < moves.size(); ++i) {
        const Move& previous = moves[i - 1];
        const Move& move = moves[i];
        if (!isFeed(move)) continue;
        const double z = move.p.z;
        // Moves that stay level, rise or end no deeper than an earlier feed cut no deeper material
        // and are not limited.
        if (z < previous.p.z - 1e-9 && z < floor - 1e-9) {
            // Only the part of the descent below the floor counts. With the floor at -1, a move
            // from -0.5 to -1.1 descends 0.1 mm in material and needs about 0.57 mm of XY travel
            // at 10°. A vertical plunge has no travel and fails.
            const double descent = previous.p.z - std::max(z, floor) < 0 ? 0 : std::min(floor, previous.p.z) - z;
            const double travel = std::hypot(move.p.x - previous.p.x, move.p.y - previous.p.y);
            if (travel * tan10 + 1e-6 < descent) return false;
        }
        // The floor is lowered only after the test. Done earlier, it would already equal the
        // move's own depth and no descent would be measured.
        floor = std::min(floor, z);
    }
    return true;
}

// The targets of straight-down feed moves after the first.
std::vector<V> plungePoints(const std::vector<Move>& moves) {
    // Each move is compared with the one before it, so the scan starts at the second. A ramp or
    // helix changes XY while it descends and is left out.
    std::vector<V> out;
    for (size_t i = 1; i < moves.size(); ++i)
        if (isFeed(moves[i]) && moves[i].p.z < moves[i - 1].p.z - 1e-9 && sameXY(moves[i].p, moves[i - 1].p))
            out.push_back(moves[i].p);
    return out;
}

// An empty list is refused because all_of accepts it, and a program without plunges would
// otherwise pass. The radius is taken from the origin, so this fits the circle centred there. The
// plain function pointer takes lambdas without captures.
bool allPlunges(const std::vector<V>& points, bool (*accept)(double radius)) {
    return !points.empty() &&
           std::all_of(points.begin(), points.end(), [&](const V& p) { return accept(std::hypot(p.x, p.y)); });
}

}  // namespace

std::int64_t runCAMLeadTests() {
    SuiteChecks checks("CAMLead", "CAMLead: ");
    const ToolSnapshot tools = sampleTools();
    const CAMRunContext run = sampleRun();
    CAMSettings base;
    base.depth = -2;
    base.increment = 1;
    base.diameter = 3;

    Project project = Project::blank();
    const std::string circle = project.addCircle(V(0, 0), 20);
    const NCProgram op1 = Mach3::generate(project, createOperation(project, "profile", {circle}, base, false, tools), run);

    const ParsedProgram circleArcs = parse(op1.text, checks);
    // The circle has a radius of 10, so the tool centre runs at 10 + 1.506 = 11.506. The limit on
    // straight lines makes sure the circle was not written as a chain of short chords with just a
    // few arcs in it.
    checks.check(!circleArcs.arcs.empty() &&
                     std::all_of(circleArcs.arcs.begin(), circleArcs.arcs.end(),
                                 [](double r) { return std::abs(r - 11.506) <= 0.003; }) &&
                     circleArcs.g1 < 20,
                 "circle profile written as G2/G3 arcs of R11,5");

    // A copy is changed so that run keeps arc fitting on for the programs generated later.
    CAMRunContext withoutArcs = run;
    withoutArcs.nc.fitArcs = false;
    const NCProgram straight = Mach3::generate(project, project.operations().front(), withoutArcs);
    // The space after the code matters: a search for plain "G2" would also find words such as G21.
    // Equal move counts show that fitting affects the written text and not the list of moves.
    checks.check(straight.moves.size() == op1.moves.size() && straight.text.find("G2 ") == std::string::npos &&
                     straight.text.find("G3 ") == std::string::npos,
                 "arc fitting can be switched off; moves identical");

    const std::string hexagon = project.addPolyline(polygonPoints(V(100, 0), V(120, 0), 6), true);
    const NCProgram op2 = Mach3::generate(project, createOperation(project, "profile", {hexagon}, base, false, tools), run);
    const ParsedProgram hexagonArcs = parse(op2.text, checks);
    // The tolerance of 0.01 covers both the nominal 1.5 mm radius and the widened 1.506 mm. More
    // than five straight lines are required, in keeping with the six edges.
    checks.check(std::all_of(hexagonArcs.arcs.begin(), hexagonArcs.arcs.end(),
                             [](double r) { return std::abs(r - 1.5) <= 0.01; }) &&
                     hexagonArcs.g1 > 5,
                 "polygon edges stay straight; corner arcs = tool radius");

    CAMSettings spiral = base;
    spiral.leadType = "Spiral";
    spiral.leadValue = 10;
    const NCProgram op3 = Mach3::generate(project, createOperation(project, "profile", {circle}, spiral, false, tools), run);
    // Reaching -2 is tested separately because a program that never went down would satisfy both
    // the slope limit and the lower limit.
    const bool reachesDepth = std::any_of(op3.moves.begin(), op3.moves.end(),
                                          [](const Move& m) { return std::abs(m.p.z + 2) <= 1e-9; });
    const bool neverBelow = std::none_of(op3.moves.begin(), op3.moves.end(),
                                         [](const Move& m) { return m.p.z < -2.000000001; });
    checks.check(rampsShallow(op3.moves) && neverBelow && reachesDepth,
                 "ramp never descends steeper than 10° inside the material and reaches depth");
    checks.check(op3.text.find("rampa 10") != std::string::npos, "ramp noted in NC header");

    CAMSettings tangent = base;
    tangent.leadType = "Tangent";
    tangent.leadValue = 5;
    const NCProgram op4 = Mach3::generate(project, createOperation(project, "profile", {circle}, tangent, false, tools), run);
    // The contour path runs at 11.506, so a plunge directly on it would fail the limit of 15. The
    // tool has to enter further out and approach sideways.
    checks.check(allPlunges(plungePoints(op4.moves), [](double r) { return r > 15; }),
                 "tangent lead plunges outside the contour");
    // For the inside profile the path runs at 10 - 1.506 = 8.494, so the limit of 8.5 rejects a
    // plunge between that path and the wall.
    const NCProgram op5 = Mach3::generate(project, createOperation(project, "profile", {circle}, tangent, true, tools), run);
    checks.check(allPlunges(plungePoints(op5.moves), [](double r) { return r < 8.5; }),
                 "inside profile leads in from the hole side");

    CAMSettings wide = base;
    wide.cutWidth = 9;
    const NCProgram op6 = Mach3::generate(project, createOperation(project, "profile", {circle}, wide, false, tools), run);
    // Rounding to 0.1 mm merges nearly equal radii, so 11.506 counts as 11.5, and the set's order
    // gives the smallest and largest directly. A 9 mm wide cut outside radius 10 puts the last
    // tool centre at 10 + 9 - 1.5 = 17.5.
    std::set<double> radii;
    for (const Move& move : op6.moves)
        if (isFeed(move) && std::abs(move.p.z + 2) <= 1e-9) radii.insert(std::round(std::hypot(move.p.x, move.p.y) * 10) / 10);
    checks.check(radii.size() > 5 && *radii.begin() >= 11.4 && *radii.rbegin() >= 17.4 && *radii.rbegin() <= 17.6,
                 "CutWidth 9 mm cut in several passes from 11,5 to 17,5");

    // This operation also stores a lead-in and sits in the same project, which is why the search
    // after the reread asks for the kind "profile" as well.
    const Operation op7 = createOperation(project, "pocket", {circle}, spiral, false, tools);
    const xmlNode* lead = child(op7.node(), "LeadInMove");
    checks.check(lead && text(lead, "LeadInType") == "Spiral", "pocket stores ramp lead-in");

    const Project reread(project.data());
    std::optional<std::string> rereadText;
    // The first profile with a lead-in is taken and compared with op3, so the spiral profile must
    // be created before the tangent ones. If none is found, the optional stays empty and the
    // comparison is false.
    for (const Operation& operation : reread.operations())
        if (operation.kind() == "profile" && child(operation.node(), "LeadInMove")) {
            rereadText = Mach3::generate(reread, operation, run).text;
            break;
        }
    checks.check(rereadText == op3.text, "lead-in survives .cb roundtrip, NC deterministic");
    return checks.passed();
}

}  // namespace qv
