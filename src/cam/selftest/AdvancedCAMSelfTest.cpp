// The built-in self-test of the 2D toolpath generator: pockets with islands, safe links, concave and arc
// profiles, holding-tab ramps, refusals and, with a sample project, a run over all its operations.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "cam/CreateOperation.h"
#include "platform/CAMCancellation.h"
#include "cam/selftest/CAMSelfTestSupport.h"
#include "cam/selftest/CAMSelfTests.h"
#include "cam/CAMSettings.h"
#include "cam/RegionRules.h"
#include "camsetup/ToolPlan.h"
#include "platform/selftest/SelfTestChecks.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "document/TextList.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "nc/StockSimulation.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using CAMSelfTest::isFeed;
using CAMSelfTest::operationWithElement;
using CAMSelfTest::sameXY;
using Contours = std::vector<std::vector<V>>;

// Generates programs for small drawings and judges the moves by geometry computed here, not by
// comparing with stored output. One blank project carries all the built-in scenarios, which edit
// its XML, reload it and generate again, so their order matters. The clearance helpers compare
// each cutting segment with contours written out by hand, and the refusal helper expects a
// particular error message. A sample project, when given, is checked in a project object of its
// own.
constexpr std::string_view failurePrefix = "AdvancedCAM test failed: ";

// Tool radius 1.5 mm, less a hair for rounding.
constexpr double cutterClearance = 1.4999;
// The clearance plane of the base settings (5 mm) less a hair.
constexpr double clearanceZ = 4.999999999;

// By default overlapping contours are refused, so a test that wants a particular reading has to
// ask for it.
NCProgram generate(const Project& project, const Operation& operation,
                   CAMOverlapPolicy overlapPolicy = CAMOverlapPolicy::reject,
                   const CAMCancellation* cancellation = nullptr) {
    CAMRunContext context = sampleRun(cancellation);
    return AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(), CAMDefaultPolicy::useDrawingCache,
                                 overlapPolicy);
}

// Even-odd ray parity over all contours together: a point inside an island is outside the region.
bool insideContours(const V& p, const Contours& contours) {
    // Starting from outside, each edge to the right of p flips the answer. In the pocket below,
    // (25, 25) has the outer side at x = 50 and the island side at x = 30 to its right; two flips
    // leave it outside the region.
    bool in = false;
    for (const auto& contour : contours)
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const V& a = contour[i];
            const V& b = contour[(i + 1) % n];
            // Comparing both ends with the same strict test counts a vertex at the height of p
            // once, not twice, and skips horizontal edges, which would divide by zero below.
            if ((a.y > p.y) == (b.y > p.y)) continue;
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x) in = !in;
        }
    return in;
}

// XY distance from p to the segment ab.
double pointSegment(const V& p, const V& a, const V& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // t is the position of the nearest point along ab, held between the ends. For an edge of no
    // length the numerator is 0 and the floor keeps the divisor above zero, so the result is the
    // distance to a.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / std::max(dx * dx + dy * dy, 1e-20), 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The least XY distance between the segment p0 p1 and any contour edge; 0 when they cross.
double distance(const V& p0, const V& p1, const Contours& contours) {
    double best = std::numeric_limits<double>::infinity();
    const V d1 = p1 - p0;
    for (const auto& contour : contours)
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const V& a = contour[i];
            const V& b = contour[(i + 1) % n];
            const V d2 = b - a;
            const double denominator = cross(d1, d2);
            // Parallel segments have no single crossing point, so they go straight to the
            // end-point distances, which also give 0 when the two overlap.
            if (std::abs(denominator) > 1e-12) {
                // s and u are the positions of the crossing along p0 p1 and along the edge; both
                // must lie from 0 to 1 for the segments themselves to meet.
                const V w = a - p0;
                const double s = cross(w, d2) / denominator;
                const double u = cross(w, d1) / denominator;
                if (s >= 0 && s <= 1 && u >= 0 && u <= 1) return 0;
            }
            // When two segments do not cross, their least distance is reached at an end of one of
            // them, so these four measurements are enough.
            best = std::min({best, pointSegment(p0, a, b), pointSegment(p1, a, b), pointSegment(a, p0, p1),
                             pointSegment(b, p0, p1)});
        }
    return best;
}

// Every feed move after the first that ends below the stock top keeps the cutter clear of every edge over
// its whole segment (and, with inRegion, ends inside the region).
bool cutterClear(const NCProgram& program, const Contours& contours, bool inRegion) {
    const auto& moves = program.moves;
    // Starts at 1 because a segment needs the end of the previous move as its start.
    for (size_t i = 1; i < moves.size(); ++i) {
        const Move& move = moves[i];
        if (!isFeed(move) || !(move.p.z < 0)) continue;
        // Testing the end alone is enough here: the distance check below fails a segment that
        // crosses an edge, so the rest of it lies on the same side.
        if (inRegion && !insideContours(move.p, contours)) return false;
        if (!(distance(moves[i - 1].p, move.p, contours) >= cutterClearance)) return false;
    }
    return true;
}

const Shape& shapeWithID(const Project& project, const std::string& id) {
    if (const Shape* shape = project.shape(id)) return *shape;
    throw CAMError("Brakuje obiektu #" + id + ".");
}

// Replaces the outline of a polyline made by addPolyline/addRect.
void replacePoints(Project& project, const std::string& id, const std::vector<V>& points) {
    xmlNode* pts = child(shapeWithID(project, id).node(), "pts");
    if (!pts) throw CAMError("Brakuje obiektu #" + id + ".");
    for (xmlNode* node = pts->children; node;) {
        // The next sibling is read before the detach, as the node's links cannot be relied on
        // afterwards.
        xmlNode* next = node->next;
        project.detach(node);
        node = next;
    }
    for (const V& p : points) setText(appendElement(pts, "p"), p.string());
    // The points were written straight into the XML, so the project is reloaded before anything
    // else uses the shape.
    project.setChanged(true);
    project.reload();
}

// A generation that must be refused: a CAMError whose message passes the test counts; a CAMError with
// another message fails the check; success throws "<accepted>".
void checkRefused(SuiteChecks& checks, const std::string& name, const std::string& accepted,
                  const std::function<bool(const std::string&)>& expected, const std::function<void()>& generation) {
    bool refused = false;
    try {
        generation();
    } catch (const CAMError& error) {
        refused = true;
        checks.check(expected(error.what()), name);
    }
    // Thrown outside the try block, since inside it the handler above would catch this CAMError
    // and take it for a refusal.
    if (!refused) throw CAMError(accepted);
}

double lowestZ(const NCProgram& program) {
    // An empty program counts as depth 0, so it cannot pass for one that reached a target below
    // the surface.
    if (program.moves.empty()) return 0;
    double z = program.moves.front().p.z;
    for (const Move& move : program.moves) z = std::min(z, move.p.z);
    return z;
}

double fixtureNumber(const Operation& operation, std::string_view name) {
    const xmlNode* element = child(operation.node(), name);
    // A missing element and text that is not a number end in the same error.
    const std::optional<double> value = element ? parseDouble(stringValue(element)) : std::nullopt;
    if (!value) throw CAMError("Missing fixture parameters");
    return *value;
}

// The run over a sample project: every enabled operation generated and measured, then the tool plan of
// all programs, the untouched document and the tab ramps of the final cutout.
void checkFixture(const std::filesystem::path& fixtureURL, SuiteChecks& checks) {
    Project project(Project::readFile(fixtureURL), fixtureURL);
    // Measured as millimetres whatever the drawing says.
    setAttr(project.root(), "units", "Millimeters");
    // Taken after the units are set, so the comparison at the end covers what generation does and
    // not this edit.
    const std::string before = serializeXml(project.xml());

    std::vector<NCProgram> programs;
    int empty = 0, ambiguous = 0;
    for (const Operation& operation : project.operations()) {
        if (!operation.isEnabled()) continue;
        const std::vector<std::string> refs = operation.refs();
        // An enabled operation that refers to no shapes is counted but not generated; disabled
        // ones are passed over without being counted.
        if (refs.empty()) {
            ++empty;
            continue;
        }
        CAMOverlapPolicy policy = CAMOverlapPolicy::reject;
        if (operation.kind() == "pocket") {
            Geometry::Rings contours;
            for (const std::string& id : refs) contours.push_back(Geometry::source(shapeWithID(project, id)));
            // A conflict between contours means the pocket can be read in more than one way. The
            // default policy must then refuse it, after which the same operation is generated with
            // the nested union.
            if (!Geometry::regionAnalysis(contours).conflicts.empty()) {
                bool refused = false;
                // Only the overlap error counts as the expected refusal; a different error leaves
                // this function and ends the run.
                try {
                    (void)generate(project, operation);
                } catch (const CAMOverlapError&) {
                    refused = true;
                }
                if (!refused) throw CAMError("Ambiguous region accepted");
                ++ambiguous;
                checks.check(true, "ambiguous Vorel pocket refuses default and requires explicit region choice");
                policy = CAMOverlapPolicy::unionNested;
            }
        }
        const double target = fixtureNumber(operation, "TargetDepth");
        const double clearance = fixtureNumber(operation, "ClearancePlane");
        const NCProgram program = generate(project, operation, policy);
        const std::string name = operation.name();
        checks.check(!program.moves.empty() && program.text.ends_with("M30\n"), "Vorel " + name);
        // The lowest point of the whole program must match the target both ways, so cutting too
        // deep fails just as stopping short does.
        checks.check(std::abs(lowestZ(program) - target) <= 1e-8, "Vorel target depth " + name);
        bool rapidsSafe = true;
        for (size_t i = 1; i < program.moves.size(); ++i) {
            const Move& move = program.moves[i];
            // A rapid below the clearance plane is allowed only if its XY does not change. Going
            // from (0, 0) at clearance to (5, 5) below it in one rapid fails, while dropping in
            // place passes.
            if (move.rapid && !(move.p.z >= clearance - 1e-8) && !sameXY(move.p, program.moves[i - 1].p))
                rapidsSafe = false;
        }
        checks.check(rapidsSafe, "Vorel rapids on clearance or straight down " + name);
        programs.push_back(program);
    }

    // The 13 programs are the 12 plain ones plus the pocket generated after the explicit choice.
    checks.check(programs.size() == 13 && empty == 3 && ambiguous == 1,
                 "Vorel 12 unambiguous, 1 with explicit union choice, 3 empty");
    const std::vector<ToolConflict> conflicts = ToolPlan::conflicts(programs);
    // The same tool number is used with two diameters, and both must be reported in one conflict,
    // in this order.
    checks.check(conflicts.size() == 1 && conflicts.front().number == 3 &&
                     conflicts.front().diameters == std::vector<double>{2.5, 3.0},
                 "real Vorel T3 diameter conflict is detected");

    const std::string combined = ToolPlan::combine(programs, true).text;
    int pauses = 0;
    bool automaticChange = false;
    for (std::string_view line : splitLines(combined)) {
        // The whole line must be M0, so a line with further text does not count as a pause. The
        // expected total equals the number of programs.
        if (line == "M0") ++pauses;
        if (line.starts_with("T") && line.find("M6") != std::string_view::npos) automaticChange = true;
    }
    checks.check(pauses == 13 && !automaticChange, "real Vorel manual plan uses 13 pauses and no automatic M6");
    // Serializing again after all programs and the combined plan shows a change anywhere in the
    // document, not just in the operations.
    checks.check(serializeXml(project.xml()) == before, "CAM never modifies original XML or cache states");

    const Operation* cutout = nullptr;
    for (const Operation& operation : project.operations())
        if (operation.name() == "Cutout Finishing1-standard") {
            cutout = &operation;
            break;
        }
    if (!cutout) throw CAMError("Missing fixture operation: Cutout Finishing1-standard");
    const NCProgram finishing = generate(project, *cutout);
    // One feed ending strictly between these depths is enough. The bounds sit 0.000001 inside
    // -19.2 and -16.2, so moves ending on those two levels do not count.
    checks.check(std::any_of(finishing.moves.begin(), finishing.moves.end(),
                             [](const Move& m) { return isFeed(m) && m.p.z > -19.199999 && m.p.z < -16.200001; }),
                 "Vorel tab ramps in final cut");
}

}  // namespace

// Runs the scenarios in a fixed order. The tab program made in D is measured again later, and its
// operation serves the cancellation, tall tab and origin refusals.
std::int64_t runAdvancedCAMTests(const std::optional<std::filesystem::path>& fixtureURL) {
    SuiteChecks checks("AdvancedCAM", std::string(failurePrefix));
    Project project = Project::blank();
    const CAMSettings settings;

    // A: a 50 mm square pocket around a 10 mm square island.
    const std::string outer = project.addRect(V(0, 0), 50, 50);
    const std::string island = project.addRect(V(20, 20), 10, 10);
    const Operation pocket = createOperation(project, "pocket", {outer, island}, settings, false, sampleTools());
    const NCProgram pocketProgram = generate(project, pocket);
    // The contours repeat the two rectangles by hand, so the check does not depend on how the
    // generator reads the shapes.
    const Contours pocketContours = {{V(0, 0), V(50, 0), V(50, 50), V(0, 50)},
                                     {V(20, 20), V(30, 20), V(30, 30), V(20, 30)}};
    checks.check(cutterClear(pocketProgram, pocketContours, true),
                 "entire cutter segments stay in pocket and outside island");

    bool linksSafe = true;
    int lifts = 0;
    for (size_t i = 1; i < pocketProgram.moves.size(); ++i) {
        const Move& move = pocketProgram.moves[i];
        const Move& previous = pocketProgram.moves[i - 1];
        if (!move.rapid) continue;
        if (!(move.p.z >= clearanceZ) && !sameXY(move.p, previous.p)) linksSafe = false;
        // Counts a rapid only when it rises from below the clearance plane: from -1 to 5 is one
        // lift, while travelling on at 5 adds none.
        if (move.p.z >= clearanceZ && previous.p.z < clearanceZ) ++lifts;
    }
    // The simulation covers what linksSafe lets through: a rapid straight down passes that test at
    // any depth, even if it would run into uncut stock.
    const StockHeightmap stock = StockSimulation::run({pocketProgram}, 10, 3, 90, sampleRun(), 200000);
    checks.check(linksSafe && stock.rapidsInMaterial == 0,
                 "rapid links safe (clearance or straight down, never through material)");
    checks.check(lifts < 4, "pocket stays down between rings and levels (" + std::to_string(lifts) + " lifts)");

    // B: the square becomes an L with a concave corner at (25, 25), profiled outside.
    const std::vector<V> ell = {V(0, 0), V(50, 0), V(50, 25), V(25, 25), V(25, 50), V(0, 50)};
    // The pocket's program is already generated by now; its operation refers to this same outline,
    // so generating it after the change would give a different result.
    replacePoints(project, outer, ell);
    const Operation concave = createOperation(project, "profile", {outer}, settings, false, sampleTools());
    // inRegion is false because the cutter runs outside the outline, where the region test would
    // fail every cutting move.
    checks.check(cutterClear(generate(project, concave), {ell}, false),
                 "concave profile has full-segment cutter clearance");

    // C: a square whose first edge is a 90° arc.
    const std::string arcSquare = project.addRect(V(100, 0), 20, 20);
    // The value is √2 − 1, the tangent of a quarter of 90°. It is set on the first point, so the
    // arc replaces the edge that starts there.
    setAttr(elements(child(shapeWithID(project, arcSquare).node(), "pts")).front(), "b", "0.41421356237309503");
    project.setChanged(true);
    project.reload();
    const Operation arcProfile = createOperation(project, "profile", {arcSquare}, settings, false, sampleTools());
    checks.check(generate(project, arcProfile).moves.size() > 20, "arc profile flattened independently for CAM");

    // D: a square profile with four triangular tabs 2 mm high.
    const std::string tabbed = project.addRect(V(200, 0), 20, 20);
    // The XML element is kept instead of the Operation, because the operation is looked up again
    // by it after each reload.
    const xmlNode* tabbedElement = createOperation(project, "profile", {tabbed}, settings, false, sampleTools()).node();
    xmlNode* tabs = ensure(operationWithElement(project, tabbedElement).node(), "HoldingTabs");
    // Equal minimum and maximum fix the number of tabs at four, whatever the spacing would
    // suggest.
    CAMSelfTest::writeTabSettings(tabs, {{"TabMethod", "Automatic"},
                                         {"Width", "3"},
                                         {"Height", "2"},
                                         {"MinimumTabs", "4"},
                                         {"MaximumTabs", "4"},
                                         {"TabDistance", "20"},
                                         {"SizeThreshold", "0"},
                                         {"UseLeadIns", "False"},
                                         {"TabStyle", "Triangle"}});
    project.setChanged(true);
    project.reload();
    const NCProgram tabProgram = generate(project, operationWithElement(project, tabbedElement));
    checks.check(std::any_of(tabProgram.moves.begin(), tabProgram.moves.end(),
                             [](const Move& m) { return isFeed(m) && m.p.z > -3 && m.p.z < -1; }),
                 "tab ramps reach emitted NC");

    if (fixtureURL) checkFixture(*fixtureURL, checks);

    // A bad number in the middle and a fourth component must each make the whole text fail, not
    // yield the part that could be read.
    checks.check(!V::parse("1,garbage,2") && !V::parse("1,2,3,4"), "malformed coordinates refuse parsing");

    CAMCancellation cancelled;
    // Cancelled before generation starts, on an operation that was generated without trouble
    // above, so the refusal can only come from the cancellation.
    cancelled.cancel();
    checkRefused(
        checks, "cancelled CAM refuses work", "Cancelled CAM accepted",
        [](const std::string& message) { return message == "Obliczenia zostały anulowane."; },
        [&] {
            (void)generate(project, operationWithElement(project, tabbedElement), CAMOverlapPolicy::reject, &cancelled);
        });

    bool plungeRate = true;
    for (size_t i = 1; i < tabProgram.moves.size(); ++i) {
        const Move& move = tabProgram.moves[i];
        // The feed applies along the path, so its share in Z is the feed times the drop over the
        // length. A move 3 across and 4 down at feed 125 sinks at 125 × 4 / 5 = 100, just within
        // the limit.
        const V d = move.p - tabProgram.moves[i - 1].p;
        const double length = d.length3();
        // Moves without a feed value are left out, and so are those of almost no length, which
        // would divide by nearly zero.
        if (!isFeed(move) || !move.feed || !(length > 1e-10)) continue;
        if (!(std::abs(d.z) * *move.feed / length <= 100.0000001)) plungeRate = false;
    }
    checks.check(plungeRate, "tab ramp Z velocity does not exceed plunge feed");

    // The tabs element from D is edited in place, so the height is the one setting that differs
    // from the accepted program.
    put(tabs, "Height", "20");
    project.setChanged(true);
    project.reload();
    checkRefused(
        checks, "tab cannot exceed stock surface", "Tall tab accepted",
        [](const std::string& message) { return contains(message, "Wysokość mostka"); },
        [&] { (void)generate(project, operationWithElement(project, tabbedElement)); });

    // The valid height is put back first; otherwise the tall tab could cause the refusal and the
    // origin would go untested.
    put(tabs, "Height", "2");
    // The origin is set on the project root and stays there, so this scenario comes last: it would
    // affect any generation after it.
    put(ensure(project.root(), "MachiningOptions"), "MachiningOrigin", "10,0,0");
    project.setChanged(true);
    project.reload();
    checkRefused(
        checks, "nonzero machining origin is refused", "Origin ignored",
        [](const std::string& message) { return contains(message, "MachiningOrigin"); },
        [&] { (void)generate(project, operationWithElement(project, tabbedElement)); });

    return checks.passed();
}

}  // namespace qv
