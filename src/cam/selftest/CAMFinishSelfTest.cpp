// The built-in self-test of finishing passes, allowances, tabs under finishing and cut-width passes,
// dogbones and the finishing settings after a CamBam round trip.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "cam/CreateOperation.h"
#include "cam/selftest/CAMSelfTestSupport.h"
#include "cam/selftest/CAMSelfTests.h"
#include "cam/CAMSettings.h"
#include "cam/Mach3.h"
#include "platform/selftest/SelfTestChecks.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "nc/StockSimulation.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

using CAMSelfTest::feedMoves;
using CAMSelfTest::isFeed;
using CAMSelfTest::operationWithElement;
using CAMSelfTest::planar;

// The outside contour of the 20 mm square at tool radius (1.5 mm + 0.006 mm widening), and the rough
// ring 0.5 mm further out.
constexpr double finishRing = 11.506;
// The 0.5 mm here is the finishing allowance set on the finishing settings in runCAMFinishTests
// (11.506 + 0.5 = 12.006). Change one and the other has to follow, or the rough-ring checks look
// in the wrong place.
constexpr double roughRing = 12.006;
// The tool radius as widened for offsets: the finish ring's distance from the contour.
constexpr double toolRing = 1.506;

// Levels are compared within 1e-9 mm, so a feed that ends on a slope or on a tab top does not
// count as part of the level below it.
bool atZ(const Move& move, double z) { return std::abs(move.p.z - z) <= 1e-9; }

// The tolerance is inclusive, and a NaN value compares false, so a failed measurement cannot pass
// as near.
bool finishNear(double value, double expected, double tolerance) { return std::abs(value - expected) <= tolerance; }

// This is the larger of the two axis distances, so its level lines are squares about the origin. A
// point (11.506, 3) on a straight side gives 11.506, while the middle of a corner arc of 1.506 mm
// around (10, 10) gives only about 11.065. It fits shapes centred on the origin.
double square(const V& p) { return std::max(std::abs(p.x), std::abs(p.y)); }

// Moves keep their program order. A move is placed by its end point alone, so one that starts
// higher and ends on this level is included.
std::vector<Move> feedsAt(const NCProgram& program, double z) {
    std::vector<Move> out;
    for (const Move& move : program.moves)
        if (isFeed(move) && atZ(move, z)) out.push_back(move);
    return out;
}

// The greatest X of the feed moves at that level; 0 without any.
double maxX(const NCProgram& program, double z) {
    const std::vector<Move> moves = feedsAt(program, z);
    // Without this return the result would be minus infinity. The 0 lies far from the ring radii
    // used here, so a level without feeds fails its check.
    if (moves.empty()) return 0;
    double best = -std::numeric_limits<double>::infinity();
    for (const Move& move : moves) best = std::max(best, move.p.x);
    return best;
}

// The least abs(X) of the feed moves at that level on the band abs(Y) <= 10; 0 without any.
double minAbsX(const NCProgram& program, double z) {
    // The band keeps end points on the left and right sides. The top and bottom sides lie at
    // abs(Y) of about 11.5 and could otherwise supply an X near 0. The straight sides end at
    // abs(Y) = 10, and the small excess over 10 keeps those end points despite rounding. The
    // minimum then picks the innermost ring when a level holds several.
    std::optional<double> best;
    for (const Move& move : feedsAt(program, z))
        if (std::abs(move.p.y) <= 10.000001) best = std::min(best.value_or(std::abs(move.p.x)), std::abs(move.p.x));
    return best.value_or(0);
}

// The least value of the measure over the moves; none for no moves.
template <typename Measure>
std::optional<double> least(const std::vector<Move>& moves, Measure measure) {
    // An optional keeps "no moves" apart from a real distance of 0, so callers test it before
    // reading the value.
    std::optional<double> best;
    for (const Move& move : moves) best = std::min(best.value_or(measure(move.p)), measure(move.p));
    return best;
}

// Feed moves on a ring about the origin, away from the corner squares.
std::vector<Move> onRing(const NCProgram& program, double ring, double below, double above) {
    // A point is dropped when both coordinates reach 10.5, because that is where the corners are
    // rounded and the square measure no longer gives the ring. Both height limits are exclusive,
    // so infinity can be passed as an open upper end.
    std::vector<Move> out;
    for (const Move& move : program.moves) {
        const V& p = move.p;
        if (isFeed(move) && std::abs(square(p) - ring) < 0.02 && (std::abs(p.x) < 10.5 || std::abs(p.y) < 10.5) &&
            p.z > below && p.z < above)
            out.push_back(move);
    }
    return out;
}

// Both angles must come from atan2, so they differ by at most a full turn. Directions on either
// side of the negative X axis are really close: 3.1 and -3.1 differ by 6.2, and the wrap turns
// that into about 0.083 rad.
double angleGap(double a, double b) {
    const double d = std::abs(a - b);
    return std::min(d, 2 * std::numbers::pi - d);
}

// The simulated height of the cell under (x, y); NaN off the grid.
double heightAt(const StockHeightmap& map, double x, double y) {
    const double fx = (x - map.minX) / map.cell, fy = (y - map.minY) / map.cell;
    // This test comes before the casts because truncation would turn -0.5 into cell 0 and read a
    // height from outside the grid. Written as a negation, it also catches NaN coordinates, which
    // must not be cast to an integer.
    if (!(fx >= 0 && fy >= 0)) return std::numeric_limits<double>::quiet_NaN();
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    if (ix >= map.nx || iy >= map.ny) return std::numeric_limits<double>::quiet_NaN();
    return map.height(ix, iy);
}

// The Automatic square tabs, 4 mm wide and 1 mm high, four per contour.
void applyTabs(Project& project, const xmlNode* element) {
    // The operation is looked up by its XML element instead of being passed in. After this
    // function has reloaded the project, the callers look it up the same way, so they depend on
    // the element still identifying the operation.
    xmlNode* tabs = ensure(operationWithElement(project, element).node(), "HoldingTabs");
    setAttr(tabs, "state", "Value");
    // A height of 1 mm on a cut to -2 puts the tab tops at -1. The height limits in the tab checks
    // and the simulated bridge depend on that number, and the 4 mm width matters for the sample
    // taken beside the tab.
    CAMSelfTest::writeTabSettings(tabs, {{"TabMethod", "Automatic"},
                                         {"Width", "4"},
                                         {"Height", "1"},
                                         {"MinimumTabs", "4"},
                                         {"MaximumTabs", "4"},
                                         {"TabDistance", "0"},
                                         {"SizeThreshold", "0"},
                                         {"UseLeadIns", "False"},
                                         {"TabStyle", "Square"}});
    project.setChanged(true);
    project.reload();
}

}  // namespace

std::int64_t runCAMFinishTests() {
    SuiteChecks checks("CAMFinish", "CAMFinish: ");
    const ToolSnapshot tools = sampleTools();
    const CAMRunContext sample = sampleRun();
    CAMSettings base;
    // Depth -2 in steps of 1 gives the levels -1 and -2 that the checks name, and the 3 mm
    // diameter gives the 1.5 mm radius behind the ring constants.
    base.depth = -2;
    base.increment = 1;
    base.diameter = 3;
    CAMSettings finishing = base;
    finishing.finish = 0.5;

    Project project = Project::blank();
    const std::string square20 = project.addRect(V(-10, -10), 20, 20);
    const Operation first = createOperation(project, "profile", {square20}, finishing, false, tools);
    const NCProgram op1 = Mach3::generate(project, first, sample);

    const Operation second = createOperation(project, "profile", {square20}, finishing, false, tools);
    // With this set to False the finish ring is expected at -1 as well as -2. The first operation
    // leaves the setting alone and serves as the comparison.
    put(second.node(), "FinishStepoverAtTargetDepth", "False", true);
    project.setChanged(true);
    // The operation is fetched again by its element after the XML edit, so the program is
    // generated from the changed settings.
    const NCProgram op2 = Mach3::generate(project, operationWithElement(project, second.node()), sample);

    const xmlNode* third = createOperation(project, "profile", {square20}, finishing, false, tools).node();
    applyTabs(project, third);
    const NCProgram op3 = Mach3::generate(project, operationWithElement(project, third), sample);

    CAMSettings wide = base;
    // A 6 mm wide cut outside the side at 10 puts the outermost tool centre at about 10 + 6 - 1.5
    // = 14.5. The later test for points beyond 13 therefore picks the outer passes and not the one
    // along the contour.
    wide.cutWidth = 6;
    const xmlNode* fourth = createOperation(project, "profile", {square20}, wide, false, tools).node();
    applyTabs(project, fourth);
    const NCProgram op4 = Mach3::generate(project, operationWithElement(project, fourth), sample);

    checks.check(finishNear(maxX(op1, -1), roughRing, 0.01), "first level only rough (11,5 + 0,5 mm left)");
    // The minimum is taken because a wider rough ring may lie on the same level, and only the
    // innermost cut shows whether the contour was reached.
    checks.check(finishNear(minAbsX(op1, -2), finishRing, 0.01), "finish pass on the contour at target depth");
    checks.check(op1.text.find("wykanczajace 0.5") != std::string::npos, "finish noted in NC header");
    const std::vector<Move> feeds1 = feedMoves(op1);
    checks.check(!feeds1.empty() && ((atZ(feeds1.back(), -2) && std::abs(std::abs(feeds1.back().p.x) - finishRing) < 0.02) ||
                                     std::abs(std::abs(feeds1.back().p.y) - finishRing) < 0.02),
                 "finish is the last cut");
    checks.check(finishNear(minAbsX(op2, -1), finishRing, 0.01), "finish on every level when requested");

    // The tab tops are at -1 and the bottom cut is at -2, so the limit of -1.5 separates moves
    // over a tab from the cut beside it.
    const std::vector<Move> c = onRing(op3, finishRing, -1.5, std::numeric_limits<double>::infinity());
    const std::vector<Move> d = onRing(op3, roughRing, -1.5, -0.5);
    checks.check(!feedsAt(op3, -2).empty() && !feedsAt(op3, -1).empty() && !c.empty(),
                 "finish pass climbs over the tabs");
    checks.check(!d.empty(), "rough pass leaves the same tabs on its wider ring");
    // The rings differ in size, so positions are compared by direction from the origin. Each
    // finish point needs a rough point within 0.25 rad, which is roughly 2.9 mm along a radius of
    // 11.5. The test for an empty rough list comes first so that missing rough tabs fail here too.
    const bool samePositions = !d.empty() && std::all_of(c.begin(), c.end(), [&](const Move& finish) {
        const double a = std::atan2(finish.p.y, finish.p.x);
        return std::any_of(d.begin(), d.end(),
                           [&](const Move& rough) { return angleGap(a, std::atan2(rough.p.y, rough.p.x)) <= 0.25; });
    });
    checks.check(samePositions, "rough and finish tabs at the same contour positions");

    // Samples across the slot through the middle of the tab on the first tab's side, and beside it.
    const StockHeightmap stock = StockSimulation::run({op3}, 2, 2, 90, sample, 400000);
    const V first0 = c.front().p;
    // n is the outward unit normal of the side that holds the first raised finish point, chosen by
    // the larger coordinate. A point (11.506, 1) gives (1, 0), and t, a quarter turn from n, then
    // runs along the side as (0, 1).
    const V n = std::abs(first0.y) < std::abs(first0.x) ? V(first0.x > 0 ? 1 : -1, 0) : V(0, first0.y > 0 ? 1 : -1);
    const V t(-n.y, n.x);
    V sum;
    int count = 0;
    for (const Move& move : c)
        if (move.p.x * n.x + move.p.y * n.y > 11) {
            sum = sum + V(move.p.x, move.p.y);
            ++count;
        }
    // Without points the middle becomes NaN. heightAt then returns NaN for every sample, and both
    // simulation checks fail instead of measuring an arbitrary place.
    const V middle = count ? sum * (1.0 / count) : V(std::nan(""), std::nan(""));
    // Going back by the widened tool radius moves from the finish ring at 11.506 to the part's
    // edge at 10, so the sample distances below are measured from the contour outwards.
    const V sampleBase = middle - n * toolRing;

    bool bridge = true, slot = true;
    // The samples run from 0.15 to 2.85 mm outside the contour. The tab top is at -1, and 0.05 mm
    // is allowed below it. The negated comparison makes a NaN height count as a broken bridge.
    for (int k = 1; k <= 19; ++k) {
        const V p = sampleBase + n * (0.15 * k);
        if (!(heightAt(stock, p.x, p.y) >= -1.05)) bridge = false;
    }
    // A shift of 7 mm along the side clears half the tab width plus the tool radius (2 + 1.5 = 3.5
    // mm), so these samples must show the full depth of 2 mm. Here too the negation makes NaN
    // fail.
    for (int k = 1; k <= 9; ++k) {
        const V p = sampleBase + n * (0.3 * k) + t * 7;
        if (!(heightAt(stock, p.x, p.y) <= -1.999999)) slot = false;
    }
    checks.check(bridge, "simulated material: the bridge spans the whole slot (rough + finish)");
    checks.check(slot, "simulated material: slot cut through next to the tab");

    checks.check(std::any_of(op4.moves.begin(), op4.moves.end(),
                             [](const Move& m) { return isFeed(m) && square(m.p) > 13 && m.p.z > -1.5 && m.p.z < 0; }),
                 "CutWidth passes do not cut through the tabs");

    // A 30 mm square pocket around an 8 mm round island.
    Project pocketProject = Project::blank();
    CAMSettings pocketSettings = base;
    pocketSettings.finish = 0.3;
    const std::string wall = pocketProject.addRect(V(-15, -15), 30, 30);
    const std::string islandCircle = pocketProject.addCircle(V(0, 0), 8);
    const Operation pocketOperation =
        createOperation(pocketProject, "pocket", {wall, islandCircle}, pocketSettings, false, tools);
    const NCProgram op5 = Mach3::generate(pocketProject, pocketOperation, sample);
    const std::vector<Move> bottom = feedsAt(op5, -2);
    // The walls are at 15 from the origin on both axes, so 15 minus the square measure is the
    // distance to the nearest wall. The island has a radius of 4 about the same origin, so its gap
    // is the plain radius less 4.
    const auto wallGap = least(bottom, [](const V& p) { return 15 - square(p); });
    const auto islandGap = least(bottom, [](const V& p) { return std::hypot(p.x, p.y) - 4; });
    checks.check(wallGap && islandGap && finishNear(*wallGap, 1.506, 0.01) && finishNear(*islandGap, 1.506, 0.01),
                 "pocket finish touches walls and island at tool radius");
    // The rough pass should stay 1.506 + 0.3 = 1.806 mm from the walls. The limit of 1.79 leaves a
    // little room for rounding, yet a cut at the bare tool radius still fails it.
    const auto roughGap = least(feedsAt(op5, -1), [](const V& p) { return 15 - square(p); });
    checks.check(roughGap && *roughGap > 1.79, "pocket rough leaves the finish allowance");

    // Inside profiles of a 20 mm square with and without dogbones, and an outside L with one.
    Project dogboneProject = Project::blank();
    const std::string box = dogboneProject.addRect(V(0, 0), 20, 20);
    CAMSettings dogbone = base;
    dogbone.dogbone = true;
    // This has to remain the first operation created in dogboneProject, because the round-trip
    // check at the end takes the front operation of the reread project and compares its text with
    // op6.
    const NCProgram op6 =
        Mach3::generate(dogboneProject, createOperation(dogboneProject, "profile", {box}, dogbone, true, tools), sample);
    const NCProgram op7 =
        Mach3::generate(dogboneProject, createOperation(dogboneProject, "profile", {box}, base, true, tools), sample);
    // The corner at (60, 10) is the L's only inward one. An outside tool cannot reach into it on a
    // plain offset, so that is where the dogbone is looked for.
    const std::string ell = dogboneProject.addPolyline(
        {V(50, 0), V(80, 0), V(80, 10), V(60, 10), V(60, 30), V(50, 30)}, true);
    const NCProgram op8 =
        Mach3::generate(dogboneProject, createOperation(dogboneProject, "profile", {ell}, dogbone, false, tools), sample);

    // The inner lambda copies the corner because it is returned and used after the outer call has
    // ended, when a reference to the parameter would dangle.
    const auto fromCorner = [](const V& corner) { return [corner](const V& p) { return planar(p, corner); }; };
    // On a plain inside offset the tool centre stops 1.506 mm from both walls, which is 1.506 ×
    // √2, about 2.13 mm, from the corner. With a dogbone it goes on until the distance is 1.5 mm,
    // where the edge of the tool touches the corner.
    const auto withDogbone = least(feedMoves(op6), fromCorner(V(20, 20)));
    const auto withoutDogbone = least(feedMoves(op7), fromCorner(V(20, 20)));
    checks.check(withDogbone && withoutDogbone && finishNear(*withDogbone, 1.5, 0.01) && *withoutDogbone > 2.1,
                 "dogbone lets the tool touch the corner (1,5 vs 2,12 mm)");
    checks.check(op6.text.find("dogbone") != std::string::npos, "dogbone noted in NC header");
    const auto innerCorner = least(feedMoves(op8), fromCorner(V(60, 10)));
    checks.check(innerCorner && finishNear(*innerCorner, 1.5, 0.01), "outside profile: dogbone at the inner corner of an L");

    const Project reread(dogboneProject.data());
    // The whole NC text is compared, so a setting that is lost or rounded in the saved data shows
    // up as soon as it alters the program. The test for an empty list guards front().
    checks.check(!reread.operations().empty() &&
                     Mach3::generate(reread, reread.operations().front(), sample).text == op6.text,
                 "finish/dogbone settings survive .cb roundtrip");
    return checks.passed();
}

}  // namespace qv
