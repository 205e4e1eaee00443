// Extrusion operations: depth limits, no duplicates, the flat-tool rule, contour order, names, and
// removal of a feature with or without its operation.
#include "threed/ExtrudeOperation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "document/EditTestSupport.h"
#include "document/Project.h"
#include "threed/ExtrudeFeature.h"
#include "threed/ExtrudeTestSupport.h"
#include "threed/StockSetup.h"

namespace qv {
namespace {

using test::expectRefused;
using test::opParameter;
using test::sampleTool;

TEST(ExtrudeOperation, CutDeeperThanTheStockStopsAtTheBreakthrough) {
    Project project = Project::blank();
    setStock(project, 6, 2);
    // The requested 9 mm exceeds the 6 mm stock, so the target stops 0.2 mm below its underside:
    // -(6 + 0.2) = -6.2. The operation's TargetDepth must carry the same figure as
    // extrudeTargetDepth.
    const ExtrudeFeature cut = addExtrude(project, "deep", "cut", 9, {project.addRect(V(0, 0), 20, 20)});
    EXPECT_DOUBLE_EQ(extrudeTargetDepth(project, cut, unsetStockThickness), -6.2);
    const Operation op = createExtrudeOperation(project, cut, sampleTool(1), unsetStockThickness, sampleTools());
    EXPECT_EQ(opParameter(project, cut.id, "TargetDepth"), "-6.2");
    EXPECT_EQ(op.kind(), "pocket");
    EXPECT_EQ(text(op.node(), "StepOver"), "0.4");
    EXPECT_EQ(attr(child(op.node(), "StepOver"), "state"), "Value");
    EXPECT_EQ(op.name(), "Wyciągnięcie: deep");
}

TEST(ExtrudeOperation, SecondCreateReturnsTheSameOperationWhateverTheTool) {
    Project project = Project::blank();
    setStock(project, 6, 2);
    ExtrudeFeature cut = addExtrude(project, "c", "cut", 3, {project.addRect(V(0, 0), 20, 20)});
    const ToolEntry ball = sampleTool(8);
    // The ball mill is refused while the feature has no operation. The same tool is accepted
    // further down, because by then an operation exists and is returned instead of a new one being
    // made.
    expectRefused(project, [&] { createExtrudeOperation(project, cut, ball, unsetStockThickness, sampleTools()); }, "Do wyciągnięć wybierz frez płaski.");

    const Operation first = createExtrudeOperation(project, cut, sampleTool(1), unsetStockThickness, sampleTools());
    // Only this local copy changes, with no updateExtrude call. The second create must therefore
    // write the depth of the feature it is given into the existing operation, turning -3 into -2.
    cut.depth = 2;
    const Operation again = createExtrudeOperation(project, cut, ball, unsetStockThickness, sampleTools());
    EXPECT_EQ(again.node(), first.node());
    EXPECT_EQ(project.operations().size(), 1u);
    EXPECT_EQ(opParameter(project, cut.id, "TargetDepth"), "-2");
}

TEST(ExtrudeOperation, IslandPocketListsBoundaryAndIslandsAndRenameKeepsTheName) {
    Project project = Project::blank();
    const std::string rib = project.addRect(V(35, 5), 5, 30);
    const std::string round = project.addCircle(V(20, 20), 12);
    setStock(project, 10, 4);
    // The shapes are handed over as round, rib, the reverse of their drawing order, so the checks
    // below can tell which order the operation follows. For a boss, addExtrude also draws the
    // boundary rectangle and keeps its id in bound.
    ExtrudeFeature boss = addExtrude(project, "Wyspy", "boss", 4, {round, rib});
    const Operation op = createExtrudeOperation(project, boss, sampleTool(2), unsetStockThickness, sampleTools());
    // Made in the order of the drawing: the rectangle, added last, comes last.
    EXPECT_EQ(op.refs(), (std::vector<std::string>{rib, round, *boss.bound}));

    boss.name = "Inna";
    updateExtrude(project, boss, unsetStockThickness);
    // After an update the boundary comes first and the islands follow in the feature's own order,
    // no longer in drawing order. op was taken before the update and not fetched again, so the
    // existing operation was edited in place.
    EXPECT_EQ(op.refs(), (std::vector<std::string>{*boss.bound, round, rib}));
    EXPECT_EQ(op.name(), "Wyciągnięcie: Wyspy");
}

TEST(ExtrudeOperation, RemovalWithOrWithoutTheOperation) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 20, 20), island = project.addRect(V(40, 0), 5, 5);
    const ExtrudeFeature cut = addExtrude(project, "c", "cut", 3, {a});
    const ExtrudeFeature boss = addExtrude(project, "b", "boss", 2, {island});
    const ExtrudeFeature other = addExtrude(project, "d", "cut", 1, {island});
    for (const ExtrudeFeature& f : {cut, boss, other}) createExtrudeOperation(project, f, sampleTool(1), unsetStockThickness, sampleTools());

    // With false, the operation stays in the project but is no longer found through the feature's
    // id, so the count remains 3.
    removeExtrude(project, cut.id, false);
    EXPECT_EQ(project.operations().size(), 3u);
    EXPECT_FALSE(extrudeOperation(project, cut.id));
    EXPECT_TRUE(project.shape(a));

    // With true, the operation goes, and so does the boundary rectangle made for the boss. The
    // island was drawn by the user and is also used by the third feature, so it must survive along
    // with that feature's operation.
    removeExtrude(project, boss.id, true);
    EXPECT_EQ(project.operations().size(), 2u);
    EXPECT_FALSE(project.shape(*boss.bound));
    EXPECT_TRUE(project.shape(island));
    EXPECT_EQ(extrudes(project), (std::vector<ExtrudeFeature>{other}));
    EXPECT_TRUE(extrudeOperation(project, other.id));
}

TEST(ExtrudeOperation, BoundaryStillInUseStaysWhenTheIslandGoes) {
    Project project = Project::blank();
    const std::string island = project.addRect(V(0, 0), 5, 5);
    const ExtrudeFeature boss = addExtrude(project, "b", "boss", 2, {island});
    createExtrudeOperation(project, boss, sampleTool(1), unsetStockThickness, sampleTools());
    // Another feature's operation cuts along the boundary rectangle too.
    const ExtrudeFeature along = addExtrude(project, "r", "through", 0, {*boss.bound});
    createExtrudeOperation(project, along, sampleTool(1), unsetStockThickness, sampleTools());

    removeExtrude(project, boss.id, true);
    // Without the second feature this rectangle would be deleted together with the boss, as in the
    // removal test above. Here only the boss and its operation go, leaving one of the two
    // operations.
    EXPECT_TRUE(project.shape(*boss.bound));
    EXPECT_EQ(project.operations().size(), 1u);
    EXPECT_EQ(extrudes(project), (std::vector<ExtrudeFeature>{along}));
}

// The cut depth a refusal names is worked out from the thickness: shown in its short form, without the
// float noise of the sum (0.1 + 0.2 mm is 0.30000000000000004).
TEST(ExtrudeOperation, TabsRefusedForAThinStockNameTheDepthShort) {
    Project project = Project::blank();
    const ExtrudeFeature outline = addExtrude(project, "Obrys", "outline", 0, {project.addRect(V(0, 0), 40, 30)});
    // No stock is set in this test. The tab height of 0.35 mm enters here, and the check below
    // supplies the thickness itself.
    createExtrudeOperation(project, outline, sampleTool(1), unsetStockThickness, sampleTools(), 0.35, 4);
    // Read back from the project, because outline is a copy taken before the tabs were passed in.
    const ExtrudeFeature stored = extrudes(project).at(0);
    // A 0.1 mm stock is cut 0.1 + 0.2 = 0.3 mm deep. Tabs must be lower than that depth, and 0.35
    // is not, so the check refuses and names both figures.
    EXPECT_EQ(test::thrownMessage([&] { checkExtrudeTabs(project, stored, 0.1); }),
              "Grubość materiału 0.1 mm: mostki wyciągnięcia „Obrys” (0.35 mm) nie są niższe niż głębokość cięcia "
              "(0.3 mm); zwiększ grubość albo obniż mostki.");
}

}  // namespace
}  // namespace qv
