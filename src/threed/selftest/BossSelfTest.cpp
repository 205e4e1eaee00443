// The built-in self-test of islands: boundary, pocket, toolpath, part map, height change, save and load.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cam/Mach3.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "platform/CAMError.h"
#include "platform/selftest/SelfTestChecks.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeOperation.h"
#include "threed/PartHeightmap.h"
#include "threed/ReliefCache.h"
#include "threed/StockSetup.h"
#include "threed/selftest/ExtrudeSelfTests.h"
#include "tools/ToolLibrary.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Takes one plate with a round island and a rib through its whole life: features, pocket
// operation, G-code, part map, height change, reload and removal. The steps share one project and
// build on each other, so their order matters; the local copy of the island feature carries the id
// and boundary that later checks look up. A second, smaller project covers an island without a
// plate outline. The helpers fetch a tool by number, measure a shape's x extent and turn an
// operation's references into a set.
ToolEntry sampleTool(std::int64_t number) {
    for (const ToolEntry& tool : ToolLibrary::defaults())
        if (tool.number == number) return tool;
    throw CAMError("Brak narzędzia T" + std::to_string(number) + " w bibliotece przykładowej.");
}

// The smallest and largest x of a shape's outline; none when no shape has the id.
std::optional<std::pair<double, double>> xRange(const Project& project, const std::optional<std::string>& id) {
    // A missing id and an id without a shape both end as no range, so the calling check fails
    // instead of reading a null shape.
    const Shape* shape = id ? project.shape(*id) : nullptr;
    if (!shape) return std::nullopt;
    const std::vector<V> outline = Geometry::source(*shape);
    auto [lo, hi] = std::minmax_element(outline.begin(), outline.end(),
                                        [](const V& a, const V& b) { return a.x < b.x; });
    return std::pair(lo->x, hi->x);
}

// As a set, the references compare equal whatever order the operation lists them in.
std::set<std::string> refSet(const Operation& operation) {
    const std::vector<std::string> refs = operation.refs();
    return {refs.begin(), refs.end()};
}

bool bossNear(double value, double expected, double tolerance) { return std::fabs(value - expected) <= tolerance; }

}  // namespace

std::int64_t runBossTests() {
    SuiteChecks checks("Wyspy", "Wyspy: ");
    ReliefCache reliefs;

    Project project = Project::blank();
    const std::string r1 = project.addRect(V(0, 0), 60, 40);
    const std::string c = project.addCircle(V(20, 20), 12);
    const std::string r2 = project.addRect(V(35, 5), 5, 30);
    // The 4 mm margin is what the boundary check relies on: the plate spans x 0 to 60, so the
    // boundary must span -4 to 64.
    setStock(project, 10, 4);
    const ExtrudeFeature outline = addExtrude(project, "Obrys", "outline", 0, {r1});
    // Counted after the outline was added, so the one extra shape can come only from adding the
    // islands.
    const size_t shapesBefore = project.shapes().size();
    ExtrudeFeature boss = addExtrude(project, "Wyspy", "boss", 4, {c, r2});

    checks.check(project.shapes().size() == shapesBefore + 1 && boss.bound.has_value(),
                 "boundary rectangle added to the drawing");
    const auto range = xRange(project, boss.bound);
    checks.check(range && bossNear(range->first, -4, 1e-9) && bossNear(range->second, 64, 1e-9),
                 "boundary = part outline + margin");

    const Operation pocket = createExtrudeOperation(project, boss, sampleTool(2), unsetStockThickness, sampleTools());
    const std::set<std::string> expectedRefs = {boss.bound.value_or(""), c, r2};
    checks.check(pocket.kind() == "pocket" && text(pocket.node(), "TargetDepth") == "-4" &&
                     refSet(pocket) == expectedRefs,
                 "pocket around the islands at −4");

    const NCProgram program = Mach3::generate(project, pocket, sampleRun());
    // Keeps the end points of feed moves below the surface; rapids and moves at or above Z -0.01
    // say nothing about where material is cut.
    std::vector<V> cuts;
    for (const Move& move : program.moves)
        if (!move.rapid && move.p.z < -0.01) cuts.push_back(move.p);
    // all_of is true for an empty list, hence the separate test that something was cut. The circle
    // has diameter 12, so 8.99 is its radius 6 plus the 2.99 mm clearance also asked of the rib.
    checks.check(!cuts.empty() && std::all_of(cuts.begin(), cuts.end(), [](const V& p) {
                     return std::hypot(p.x - 20, p.y - 20) >= 8.99;
                 }),
                 "tool stays off the round island");
    double closest = std::numeric_limits<double>::infinity();
    for (const V& p : cuts) {
        // Distance from a point to the rib, x 35 to 40 and y 5 to 35; an axis counts 0 while the
        // point is within the rib's span. For (32, 1), dx is 3 and dy is 4, so the distance is 5.
        const double dx = std::max({35 - p.x, 0.0, p.x - 40}), dy = std::max({5 - p.y, 0.0, p.y - 35});
        closest = std::min(closest, std::hypot(dx, dy));
    }
    checks.check(closest >= 2.99, "tool stays off the rib (" + shortestText(closest) + ")");

    createExtrudeOperation(project, outline, sampleTool(1), unsetStockThickness, sampleTools());
    const StockHeightmap part = partHeightmap(project, reliefs, unsetStockThickness, 200000);
    // The points are the circle's centre, the middle of the rib, the plate beside the islands and
    // the margin. (-2, -2) lies inside the island boundary but outside the plate, so the 10 mm
    // through cut must win over the 4 mm pocket.
    checks.check(bossNear(part.surface(20, 20), 0, 1e-6) && bossNear(part.surface(37.5, 20), 0, 1e-6) &&
                     bossNear(part.surface(5, 35), -4, 1e-6) && bossNear(part.surface(-2, -2), -10, 1e-6),
                 "part: islands at top, surroundings −4, outside cut through");

    // This changes the local copy; updateExtrude carries it into the project, and the operation is
    // then fetched again to see the result.
    boss.depth = 6;
    updateExtrude(project, boss, unsetStockThickness);
    const auto changed = extrudeOperation(project, boss.id);
    checks.check(changed && text(changed->node(), "TargetDepth") == "-6" && refSet(*changed) == expectedRefs,
                 "height change keeps the boundary in the operation");

    const Project loaded(project.data());
    const std::vector<ExtrudeFeature> stored = extrudes(loaded);
    checks.check(std::any_of(stored.begin(), stored.end(),
                             [&](const ExtrudeFeature& f) { return f.id == boss.id && f.bound == boss.bound; }),
                 "boundary survives save/load");

    // The local feature still holds the boundary's id after the removal, which lets the check ask
    // the project for a shape that should be gone.
    removeExtrude(project, boss.id, true);
    checks.check(!project.shape(boss.bound.value_or("")) && project.shape(c),
                 "removing the island removes its boundary, keeps the contours");

    // With no outline the boundary follows the island itself: radius 5 plus margin 5 gives -10.
    // The point x -8 lies between the island's edge at -5 and that boundary, so it must be at the
    // pocket's depth of -2.
    Project knob = Project::blank();
    const std::string k0 = knob.addCircle(V(0, 0), 10);
    setStock(knob, 5, 5);
    const ExtrudeFeature k = addExtrude(knob, "Pokrętło", "boss", 2, {k0});
    const auto knobRange = xRange(knob, k.bound);
    checks.check(knobRange && bossNear(knobRange->first, -10, 1e-9) &&
                     bossNear(partHeightmap(knob, reliefs, unsetStockThickness, 50000).surface(-8, 0), -2, 1e-6),
                 "boundary around the island when there is no outline");

    return checks.passed();
}

}  // namespace qv
