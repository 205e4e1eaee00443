// Tests of replication: refusals before any change, id reuse, tabs turned with their pieces, markers
// following the copies, the piece limits and nesting by shape on a sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "TestSupport.h"
#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "document/DimensionMarker.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/Replicate.h"
#include "geometry/Geometry.h"
#include "geometry/ShapelyOracle.h"

namespace qv::test {
namespace {

// Collects the ids into the set form that bounds takes.
std::set<std::string> allIDs(const Project& project) {
    const auto ids = project.shapeIDs();
    return {ids.begin(), ids.end()};
}

// One project serves all the cases, so its text is compared after each refusal; a trace left by
// one case would show at once.
TEST(Replicate, RefusalsLeaveTheDocumentUnchanged) {
    Project project = Project::blank();
    const std::string s = project.addRect(V(0, 0), 60, 100);
    const std::string before = project.data();
    const std::string countMessage = "Liczba sztuk: od 1 do 2000 (0 = ile się zmieści).";
    const std::string marginMessage = "Margines i odstęp: liczby ≥ 0.";
    const std::string sheetMessage = "Podaj wymiary arkusza.";
    struct Case {
        std::int64_t count;
        std::optional<Sheet> sheet;
        double margin, gap;
        bool rotate;
        std::string message;
    };
    // Room on a sheet is counted as (side - 2 × margin + gap) / (piece + gap), rounded down. On
    // 130 × 330 the straight 60 × 100 piece gives 126 / 66 → 1 by 326 / 106 → 3. Turned, it gives
    // 126 / 106 → 1 by 326 / 66 → 4, hence the refusals naming 3 and 4 pieces. Count 0 asks for as
    // many as fit, which has no meaning without a sheet, and count 1 without a sheet would leave
    // nothing to do.
    const Case cases[] = {
        {2001, std::nullopt, 0, 2, false, countMessage},
        {-1, Sheet{130, 330}, 5, 6, false, countMessage},
        {2, std::nullopt, -1, 2, false, marginMessage},
        {2, std::nullopt, 0, NAN, false, marginMessage},
        {2, std::nullopt, 10000, 2, false, marginMessage},
        {0, std::nullopt, 0, 2, false, "Bez arkusza podaj liczbę sztuk (co najmniej 2)."},
        {1, std::nullopt, 0, 2, false, "Bez arkusza podaj liczbę sztuk (co najmniej 2)."},
        {2, Sheet{0, 330}, 5, 6, false, sheetMessage},
        {2, Sheet{130, -1}, 5, 6, false, sheetMessage},
        {2, Sheet{1e7, 330}, 5, 6, false, sheetMessage},
        {2, Sheet{INFINITY, 330}, 5, 6, false, sheetMessage},
        {50, Sheet{130, 330}, 5, 6, true, "Na arkuszu mieści się 4 szt. (1 × 4, obrócone o 90°), a zamówiono 50."},
        {4, Sheet{130, 330}, 5, 6, false, "Na arkuszu mieści się 3 szt. (1 × 3), a zamówiono 4."},
        {2, Sheet{50, 50}, 5, 6, true, "Element 60 × 100 mm nie mieści się na arkuszu 50 × 50 mm z marginesem 5 mm."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownMessage([&] { replicate(project, {s}, c.count, c.sheet, c.margin, c.gap, c.rotate); }),
                  c.message)
            << c.count;
        EXPECT_EQ(project.data(), before);
    }
    // An id that is not in the document counts as no selection at all.
    EXPECT_EQ(thrownMessage([&] { replicate(project, {"77"}, 2, std::nullopt, 0, 2, false); }),
              "Zaznacz element (obiekty) do powielenia.");
}

// 2000 pieces is a permitted count, but 151 objects in each would make 302,000 objects. The limit
// on objects is separate from the limit on pieces.
TEST(Replicate, TooManyObjectsAreRefusedBeforeAnyChange) {
    Project project = Project::blank();
    std::set<std::string> ids;
    for (int i = 0; i < 151; ++i) ids.insert(project.addCircle(V(i * 3.0, 0), 1));
    const std::string before = project.data();
    EXPECT_EQ(thrownMessage([&] { replicate(project, ids, 2000, std::nullopt, 0, 1, false); }),
              std::string(tooManyObjectsMessage));
    EXPECT_EQ(project.data(), before);
}

TEST(Replicate, CountZeroOnALargeSheetMakesAtMost2000Pieces) {
    Project project = Project::blank();
    const std::string s = project.addRect(V(0, 0), 1, 1);
    // A million 1 mm squares would fit, so the piece limit decides. The source is one of the 2000
    // pieces, and only the 1999 new ids are returned.
    EXPECT_EQ(replicate(project, {s}, 0, Sheet{1000, 1000}, 0, 0, false).size(), 1999u);
    EXPECT_EQ(project.shapes().size(), 2000u);
}

TEST(Replicate, NewIDsFillGapsAndGridWithoutSheet) {
    Project project = Project::blank();
    std::vector<std::string> made;
    for (int i = 0; i < 5; ++i) made.push_back(project.addCircle(V(i * 20.0, 0), 10));
    ASSERT_EQ(made.front(), "1");
    project.removeShapes({made[2], made[3]});  // ids 1, 2 and 5 remain
    // The lowest free ids are used first: 3 and 4 fill the gap left by the removed circles, then 6
    // follows the highest id in use.
    EXPECT_EQ(replicate(project, {"1"}, 4, std::nullopt, 0, 2, false), (std::vector<std::string>{"3", "4", "6"}));
    // 2 × 2 grid of 10 mm pieces 2 mm apart, the source piece staying where it is.
    const Bounds grid = bounds(project, {"1", "3", "4", "6"});
    // The source circle spans -5 to 5. The next piece starts 2 mm further on, at 7, and ends at 17
    // in both directions.
    EXPECT_NEAR(grid.lo.x, -5, 1e-6);
    EXPECT_NEAR(grid.hi.x, 17, 1e-6);
    EXPECT_NEAR(grid.hi.y, 17, 1e-6);

    Project five = Project::blank();
    const std::string c = five.addCircle(V(0, 0), 10);
    // Five pieces go into 3 columns and 2 rows: the right edge is 5 + 2 × 12 = 29 and the top edge
    // 5 + 12 = 17.
    replicate(five, {c}, 5, std::nullopt, 0, 2, false);
    const Bounds wide = bounds(five, allIDs(five));
    EXPECT_NEAR(wide.hi.x, 29, 1e-6);  // 3 columns
    EXPECT_NEAR(wide.hi.y, 17, 1e-6);  // 2 rows, the last cell empty
}

// With a sheet the source is itself laid out, so it moves from (100, 100) to the corner inside the
// 5 mm margin. No copy is made and the returned list is empty.
TEST(Replicate, CountOneOnASheetOnlyMovesTheSourcePiece) {
    Project project = Project::blank();
    const std::string s = project.addRect(V(100, 100), 20, 10);
    EXPECT_TRUE(replicate(project, {s}, 1, Sheet{300, 200}, 5, 6, false).empty());
    const Bounds moved = bounds(project, {s});
    EXPECT_NEAR(moved.lo.x, 5, 1e-9);
    EXPECT_NEAR(moved.lo.y, 5, 1e-9);
    EXPECT_EQ(project.shapes().size(), 1u);
}

// Writes a holding tab straight into the operation's XML, creating the Tabs element on first use.
// The normal is passed as text so that a test can also store a value that is not a number.
xmlNode* addTab(const Operation& operation, const std::string& parent, const std::string& x, const std::string& y) {
    xmlNode* tab = appendElement(ensure(operation.node(), "Tabs"), "HoldingTab");
    put(tab, "ParentEntityID", parent);
    xmlNode* normal = ensure(tab, "Normal");
    put(normal, "X", x);
    put(normal, "Y", y);
    return tab;
}

TEST(Replicate, TurnedPiecesTurnTheirTabs) {
    Project project = Project::blank();
    const std::string s = project.addRect(V(0, 0), 60, 100);
    CAMSettings settings;
    // The operation must exist before replicating, since its references and tabs are what the
    // copies extend.
    const Operation profile = createOperation(project, "profile", {s}, settings, false, sampleTools());
    addTab(profile, s, "0", "-1");
    addTab(profile, s, "a", "-1");  // not numeric: copied, not turned
    // The sheet holds 4 pieces only when they are turned, so the source is turned as well and 3
    // copies are added.
    const auto ids = replicate(project, {s}, 0, Sheet{130, 330}, 5, 6, true);
    ASSERT_EQ(ids.size(), 3u);
    const auto tabs = elements(child(project.operations()[0].node(), "Tabs"));
    // Two tabs on each of 4 pieces.
    ASSERT_EQ(tabs.size(), 8u);
    for (const xmlNode* tab : tabs) {
        const xmlNode* normal = child(tab, "Normal");
        if (text(normal, "X") == "a") {
            EXPECT_EQ(text(normal, "Y"), "-1");
            continue;
        }
        // A quarter turn counter-clockwise takes (x, y) to (-y, x), so the normal (0, -1) becomes
        // (1, 0). The source's own tab is included, and the text must be exactly "1" and "0",
        // without a sign or decimals.
        EXPECT_EQ(text(normal, "X"), "1");
        EXPECT_EQ(text(normal, "Y"), "0");
    }
    // The operation machines the new pieces too: their ids follow the source in the order
    // replicate returned them.
    EXPECT_EQ(project.operations()[0].refs(), (std::vector<std::string>{s, ids[0], ids[1], ids[2]}));
}

TEST(Replicate, LinkMarkersFollowTheCopiesOfTheirSlot) {
    Project project = Project::blank();
    const std::string a = project.addRect(V(0, 0), 10, 10);
    const std::string b = project.addRect(V(20, 0), 10, 10);
    const std::string outside = project.addRect(V(50, 0), 10, 10);
    // Shape a points to b, which is copied along with it, and to a shape left out of the
    // selection; b points back to a. This covers links inside the piece in both directions and one
    // leading out of it.
    writeMarker(project, project.shape(a)->node(), "lcoin:" + b + ":v0:v1", std::nullopt,
                std::nullopt);
    writeMarker(project, project.shape(a)->node(), "link:" + outside, 3.5, 40.0);
    writeMarker(project, project.shape(b)->node(), "hlink:" + a, std::nullopt, 20.0);
    // The markers were written directly into the XML nodes, so the project is read again before it
    // is replicated.
    project.reload();
    const auto ids = replicate(project, {a, b}, 2, std::nullopt, 0, 5, false);
    ASSERT_EQ(ids.size(), 2u);
    const auto keys = [&](const std::string& id) {
        std::vector<std::string> found;
        for (const MarkerNode& marker : markerNodes(project.shape(id)->node())) found.push_back(marker.marker.key);
        return found;
    };
    // The copy of a points to the copy of b, not to b itself. The marker to the outside shape is
    // not carried over, as that shape has no copy.
    EXPECT_EQ(keys(ids[0]), (std::vector<std::string>{"lcoin:" + ids[1] + ":v0:v1"}));
    EXPECT_EQ(keys(ids[1]), (std::vector<std::string>{"hlink:" + ids[0]}));
    // Only the id in the key changes; the marker's value stays.
    EXPECT_EQ(markerNodes(project.shape(ids[1])->node()).front().marker.value, 20.0);
    EXPECT_EQ(keys(a).size(), 2u);  // the source piece keeps its markers
}

TEST(Replicate, NestingByShapeKeepsTheGapBetweenCopies) {
    Project project = Project::blank();
    const std::string part =
        project.addPolyline({V(0, 0), V(40, 0), V(40, 8), V(8, 8), V(8, 40), V(0, 40)}, true);
    const double gap = 4;
    // Count 0 fills the sheet, and the last two flags allow turning and nesting by shape instead
    // of by bounding box.
    const auto ids = replicate(project, {part}, 0, Sheet{200, 150}, 5, gap, true, true);
    ASSERT_GT(ids.size(), 6u);  // the 40 × 40 grid would hold 9 pieces: nesting holds more
    std::vector<std::vector<V>> rings;
    // Takes all shapes of the project, so the source piece is checked against the copies too.
    for (const Shape& shape : project.shapes()) rings.push_back(Geometry::source(shape));
    const Bounds all = bounds(project, allIDs(project));
    // The source was drawn at the origin, so these bounds also prove that it was moved inside the
    // margin.
    EXPECT_GE(all.lo.x, 5 - 1e-6);
    EXPECT_GE(all.lo.y, 5 - 1e-6);
    EXPECT_LE(all.hi.x, 195 + 1e-6);
    EXPECT_LE(all.hi.y, 145 + 1e-6);
    // The script measures the distance between each pair of pieces and prints the number of pieces
    // and the smallest distance. Overlapping polygons have distance 0, so the gap check below
    // catches them as well.
    const std::string script =
        "from shapely.geometry import Polygon\n"
        "ps = [Polygon(r) for r in " + pythonRings(rings) + "]\n"
        "print(len(ps), min(ps[i].distance(ps[j]) for i in range(len(ps)) for j in range(i + 1, len(ps))))\n";
    const auto out = shapely(script);
    // Without shapely only the distance check is skipped; the checks above have already run.
    if (!out) GTEST_SKIP() << "GEOS oracle missing: /usr/bin/python3 cannot import shapely (python3-shapely)";
    int count = 0;
    double closest = -1;
    ASSERT_EQ(std::sscanf(out->c_str(), "%d %lf", &count, &closest), 2) << *out;
    // The script must have seen the source and all the copies, or the smallest distance would not
    // cover the whole sheet.
    EXPECT_EQ(count, static_cast<int>(ids.size()) + 1);
    // Allows a hundredth of a millimetre of rounding in the nesting.
    EXPECT_GE(closest, gap - 0.01);
}

TEST(Replicate, TooManyByShapeNamesTheLargerCount) {
    Project project = Project::blank();
    const std::string part =
        project.addPolyline({V(0, 0), V(40, 0), V(40, 8), V(8, 8), V(8, 40), V(0, 40)}, true);
    // 2000 is the highest permitted count, so the refusal comes from the room on the sheet and not
    // from the count check.
    const std::string message = thrownMessage([&] { replicate(project, {part}, 2000, Sheet{200, 150}, 5, 4, true, true); });
    int fits = 0;
    // Nested pieces have no columns and rows to name, so this message goes straight from the
    // number to the order. The number is read back from the text because a refusal returns no
    // count.
    ASSERT_EQ(std::sscanf(message.c_str(), "Na arkuszu mieści się %d szt., a zamówiono 2000.", &fits), 1) << message;
    EXPECT_GT(fits, 9);  // the nested count, larger than the grid's capacity
}

}  // namespace
}  // namespace qv::test
