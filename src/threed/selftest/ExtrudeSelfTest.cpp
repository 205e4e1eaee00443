// The built-in self-test of extrusion features, their operations, the stock setup and the part map.
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "cam/Mach3.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"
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

// Builds a plate with a hole and a pocket, gives each feature an operation and follows the stored
// target depths as feature and stock change. The later checks depend on earlier edits: the pocket
// is 4 mm deep and the stock 8 mm thick from the middle of the run on. Operations are looked up in
// the project afresh for each check, by feature id. Two further projects test how contours combine
// in the part map: a ring, and two plates on one board.
ToolEntry defaultTool(std::int64_t number) {
    for (const ToolEntry& tool : ToolLibrary::defaults())
        if (tool.number == number) return tool;
    throw CAMError("Brak narzędzia T" + std::to_string(number) + " w bibliotece przykładowej.");
}

// The text of the operation's parameter; "" when the feature has no operation.
std::string parameter(const Project& project, std::int64_t featureID, std::string_view name) {
    auto operation = extrudeOperation(project, featureID);
    return operation ? text(operation->node(), name) : "";
}

// Compares as numbers, so the digits chosen for a computed depth such as -8.2 do not matter; text
// that does not parse counts as a mismatch.
bool reads(const std::string& text, double expected) {
    auto value = parseDouble(text);
    return value && std::fabs(*value - expected) <= 1e-9;
}

bool extrudeNear(double value, double expected) { return std::fabs(value - expected) <= 1e-6; }

}  // namespace

std::int64_t runExtrudeTests() {
    SuiteChecks checks("Wyciągnięcia", "Wyciągnięcia: ", "Wyciągnięcia: ");
    ReliefCache reliefs;

    Project project = Project::blank();
    const std::string plate = project.addRect(V(0, 0), 60, 40);
    const std::string hole = project.addCircle(V(10, 10), 6);
    const std::string pocket = project.addRect(V(30, 10), 20, 15);
    setStock(project, 6, 2);
    const ExtrudeFeature outline = addExtrude(project, "Obrys", "outline", 0, {plate});
    const ExtrudeFeature through = addExtrude(project, "Otwór Ø6", "through", 0, {hole});
    // Two hyphens in a row are forbidden inside an XML comment, and the semicolon is a further
    // awkward character. The name must come back unchanged in the operation's name and after the
    // reload.
    ExtrudeFeature cut = addExtrude(project, "Kieszeń -- bateria;1", "cut", 3, {pocket});
    const ToolEntry tool = defaultTool(1);
    // Pointers to the local features, not copies; the array behind the list lives as long as the
    // list itself.
    const std::initializer_list<const ExtrudeFeature*> all = {&outline, &through, &cut};
    const ToolSnapshot tools = sampleTools();
    for (const ExtrudeFeature* feature : all)
        createExtrudeOperation(project, *feature, tool, unsetStockThickness, tools);

    // Looks the operation up at each call, so a check made after an edit sees the project's
    // present state.
    auto op = [&](const ExtrudeFeature& feature) { return extrudeOperation(project, feature.id); };
    checks.check(op(cut) && op(cut)->kind() == "pocket" && op(through) && op(through)->kind() == "profile" &&
                     parameter(project, through.id, "InsideOutside") == "Inside" &&
                     parameter(project, outline.id, "InsideOutside") == "Outside",
                 "pocket for the cut, inside profile for the hole, outside profile for the outline");
    // The pocket goes to its own 3 mm, while the two through cuts go 0.2 mm below the 6 mm stock,
    // to -6.2.
    checks.check(parameter(project, cut.id, "TargetDepth") == "-3" &&
                     parameter(project, through.id, "TargetDepth") == "-6.2" &&
                     parameter(project, outline.id, "TargetDepth") == "-6.2",
                 "depths: 3 mm and through 6 + 0,2 mm");
    checks.check(op(cut) && op(cut)->name() == "Wyciągnięcie: Kieszeń -- bateria;1" &&
                     op(cut)->refs() == std::vector<std::string>{pocket},
                 "operation named after the feature and bound to its contour");
    for (const ExtrudeFeature* feature : all) {
        auto operation = op(*feature);
        // The generator needs an operation to work on, so a missing one ends the run here under
        // the same name as the check that follows the loop.
        if (!operation) throw CAMError("Wyciągnięcia: G-code generated for all three");
        (void)Mach3::generate(project, *operation, sampleRun());
    }
    // Reaching this line is the proof, since a refusal by the generator would have thrown; the
    // three programs count as one passed check.
    checks.check(true, "G-code generated for all three");

    cut.depth = 4;
    updateExtrude(project, cut, unsetStockThickness);
    checks.check(parameter(project, cut.id, "TargetDepth") == "-4", "changing the feature depth changes the operation");

    // The new stock alone must move the through cuts, with no call to updateExtrude: 8 + 0.2 gives
    // -8.2. The pocket keeps its -4.
    setStock(project, 8, 2);
    checks.check(reads(parameter(project, through.id, "TargetDepth"), -8.2) &&
                     reads(parameter(project, outline.id, "TargetDepth"), -8.2),
                 "thicker material deepens through cuts");

    // Taken before the second create call, so that the operation it returns can be compared with
    // the one already there; the project must still hold three.
    const auto before = op(cut);
    const Operation again = createExtrudeOperation(project, cut, tool, unsetStockThickness, tools);
    checks.check(before && again.node() == before->node() && project.operations().size() == 3,
                 "no duplicate operation");

    // By now the pocket is 4 mm deep and the stock 8 mm thick. The through cuts are targeted at
    // -8.2, but the map ends at the bottom of the stock, -8. The point (-1, -1) lies in the 2 mm
    // margin outside the plate.
    const StockHeightmap part = partHeightmap(project, reliefs, unsetStockThickness, 200000);
    checks.check(extrudeNear(part.surface(40, 17), -4) && extrudeNear(part.surface(10, 10), -8) && extrudeNear(part.surface(5, 30), 0) &&
                     extrudeNear(part.surface(-1, -1), -8),
                 "part: pocket −4, hole and outside through, plate top 0");

    // Built from the saved text, so whatever the checks find in it must have been written there.
    const Project loaded(project.data());
    checks.check(extrudes(loaded) == extrudes(project) && stockSetup(loaded, unsetStockThickness).thickness == 8 &&
                     extrudeOperation(loaded, cut.id).has_value(),
                 "features, material and links survive save/load");

    const std::string open = project.addPolyline({V(0, 0), V(5, 5)}, false);
    checks.rejects("open contours cannot be extruded", [&] { addExtrude(project, "x", "cut", 1, {open}); });

    // The hole goes together with its operation, the pocket without. That leaves one feature but
    // two operations, and the pocket's operation must no longer be found through the removed
    // feature's id.
    removeExtrude(project, through.id, true);
    removeExtrude(project, cut.id, false);
    checks.check(extrudes(project).size() == 1 && project.operations().size() == 2 &&
                     !extrudeOperation(project, cut.id),
                 "remove with or without its operation");

    // Diameters 20 and 10 leave a ring between radius 5 and radius 10. The point at 7.5 is in the
    // middle of the ring, and the centre belongs to the inner island.
    Project ring = Project::blank();
    const std::string outer = ring.addCircle(V(0, 0), 20);
    const std::string inner = ring.addCircle(V(0, 0), 10);
    setStock(ring, 5, 1);
    addExtrude(ring, "O", "cut", 2, {outer, inner});
    const StockHeightmap ringPart = partHeightmap(ring, reliefs, unsetStockThickness, 100000);
    checks.check(extrudeNear(ringPart.surface(0, 0), 0) && extrudeNear(ringPart.surface(7.5, 0), -2), "ring pocket keeps its island");

    // The plates span x 0 to 20 and 30 to 50. Each lies outside the other's outline, so neither
    // outline may clear the other's plate; the gap at x 25 belongs to no plate and is cut through
    // the 5 mm stock.
    Project board = Project::blank();
    setStock(board, 5, 2);
    addExtrude(board, "A", "outline", 0, {board.addRect(V(0, 0), 20, 20)});
    addExtrude(board, "B", "outline", 0, {board.addRect(V(30, 0), 20, 20)});
    const StockHeightmap boardPart = partHeightmap(board, reliefs, unsetStockThickness, 50000);
    checks.check(extrudeNear(boardPart.surface(10, 10), 0) && extrudeNear(boardPart.surface(40, 10), 0) &&
                     extrudeNear(boardPart.surface(25, 10), -5),
                 "two outlines on one board keep both parts");

    return checks.passed();
}

}  // namespace qv
