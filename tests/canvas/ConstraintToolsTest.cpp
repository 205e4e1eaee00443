// The constrain and link tools over a headless session: the keys clicks store, their refusals, the pick
// distances and where glyphs and link connectors go.
#include <gtest/gtest.h>

#include <algorithm>

#include "../app/SessionTestSupport.h"
#include "DimensionTestDrawing.h"
#include "canvas/ConstraintTools.h"
#include "canvas/DimensionTool.h"
#include "canvas/DraftingCommands.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/LinkConstraints.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "threed/ReliefCache.h"

namespace qv {
namespace {

// Runs the tools against a session and a canvas without a window. Each test clicks through the
// tools, then reads the outcome from the project, the canvas state, the alerts and the undo
// history, which the tools share through references.
class ConstraintToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The override is static, not part of the fixture, so TearDown clears it to keep it from
        // leaking into other tests.
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        fixture.openFile("w.cb", test::dimensionDrawing());
        test::unitView(canvas);
    }
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    // Needs an open file, as the pointer is dereferenced unchecked. It is fetched on every call,
    // so it follows a file opened again in the middle of a test.
    Project& project() { return *fixture.session.project(); }
    std::string lastAlert() { return fixture.alertTexts().empty() ? "" : fixture.alertTexts().back(); }
    // Only delivers the clicks; the matching tool has to be started beforehand.
    void clickAll(const std::vector<ViewPoint>& points, bool link = false) {
        for (const ViewPoint& p : points) link ? tools.linkClick(p) : tools.constraintClick(p);
    }

    test::SessionFixture fixture;
    CanvasState canvas;
    ReliefCache reliefs;
    // Drafting, picker and tools keep to this order because each is constructed from members
    // declared above it.
    DraftingCommands drafting{fixture.session, canvas, reliefs};
    DimensionTool picker{fixture.session, canvas};
    ConstraintTools tools{fixture.session, canvas, drafting, picker};
};

// Segment midpoints of the quadrilateral 5, one point off the outline.
const ViewPoint quad0{20, 99}, quad2{22, 126}, quad1{43.5, 115};

TEST_F(ConstraintToolsTest, ConstraintClicksStoreKeysInPickOrderOrRefuse) {
    struct Case {
        const char* what;
        std::string kind;
        std::vector<ViewPoint> clicks;
        std::string storedOn5;  // the key added to object 5; empty: nothing added
        std::string alert;
    };
    // Pair keys keep the order of the clicks, so the same two segments give cpar:0:2 or cpar:2:0.
    // A refused pair raises an alert, while a click that finds nothing to pick stays silent. The
    // fix cases bracket the reach around vertex 2 at (45, 130): x = 54 is 9 points away and picks
    // it, x = 55 is 10 away and does not.
    const Case cases[] = {
        {"parallel 0 then 2", "cpar", {quad0, quad2}, "cpar:0:2", ""},
        {"parallel 2 then 0", "cpar", {quad2, quad0}, "cpar:2:0", ""},
        {"one segment twice", "cpar", {quad0, quad0}, "", "Wybierz dwa różne proste odcinki tego samego konturu."},
        {"two contours", "cperp", {quad0, {20, -1}}, "", "Oba odcinki muszą należeć do tego samego konturu."},
        {"horizontal", "ch", {quad0}, "ch:0", ""},
        {"a circle picks no segment", "ch", {{200, 11}}, "", ""},
        {"fix 9 points from a vertex", "cfix", {{54, 130}}, "cfix:2", ""},
        {"fix 10 points from a vertex", "cfix", {{55, 130}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened afresh so that no key from an earlier case remains on object 5. The alerts are
        // counted after this, so only those raised by the case's own clicks are compared.
        fixture.openFile("w.cb", test::dimensionDrawing());
        const size_t alerts = fixture.alertTexts().size();
        tools.startConstraint(c.kind);
        EXPECT_EQ(canvas.draft.mode, DraftMode::constrain);
        clickAll(c.clicks);
        const std::vector<std::string> keys = constraintMarkers(project(), "5");
        EXPECT_EQ(keys, c.storedOn5.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.storedOn5});
        EXPECT_EQ(fixture.alertTexts().size() > alerts ? lastAlert() : "", c.alert);
        EXPECT_FALSE(canvas.constraintFirst);
        EXPECT_EQ(canvas.draft.mode, DraftMode::constrain);  // the tool stays on
    }
    // The second of a pair after a refusal starts a new pair.
    tools.startConstraint("cpar");
    // The first two clicks lie on different contours and are refused. Had quad0 stayed pending,
    // the third click would have paired it with itself and quad2 would have been left over. The
    // exact list expected also relies on the last case of the table having stored nothing.
    clickAll({quad0, {20, -1}, quad0, quad2});
    EXPECT_EQ(constraintMarkers(project(), "5"), std::vector<std::string>{"cpar:0:2"});
}

TEST_F(ConstraintToolsTest, AContradictionLeavesTheDocumentAndHistoryAlone) {
    // The whole text is compared, so even a partly applied change would show.
    const std::string before = project().data();
    const size_t steps = fixture.session.history().undoGroups();
    tools.startConstraint("cv");
    tools.constraintClick(ViewPoint{20, -1});
    EXPECT_EQ(project().data(), before);
    EXPECT_EQ(fixture.session.history().undoGroups(), steps);
    EXPECT_FALSE(lastAlert().empty());
}

TEST_F(ConstraintToolsTest, GlyphsStackPerSegmentAndFollowHiddenObjects) {
    // Three keys give four glyphs, because the parallel pair is marked on both of its segments: 1
    // + 2 + 1.
    fixture.session.mutate("t", [](Project& p) { addConstraintMarkers(p, "5", {"ch:0", "cpar:0:2", "cfix:1"}); });
    // A fixed text size keeps the expected plate positions independent of fonts.
    const LabelMeasure measure = [](const std::string&) { return TextSize{8, 12}; };
    auto glyphsOf = [&](double minY, double maxY) {
        std::vector<GlyphPlate> out;
        // Filters by height in the view, which separates the quadrilateral's glyphs from those of
        // other objects in the drawing.
        for (const GlyphPlate& g : tools.constraintGlyphs(measure))
            if (g.plate.y > minY && g.plate.y < maxY) out.push_back(g);
        return out;
    };
    const std::vector<GlyphPlate> quad = glyphsOf(60, 200);
    ASSERT_EQ(quad.size(), 4u);
    // Segment 0 runs (0,100)→(40,100): anchor (20, 114); plates 14 wide, 16 points apart.
    EXPECT_EQ(quad[0].text, "H");
    // Half the text width and a padding of 3 are taken off the anchor: 20 - 4 - 3 = 13. The plate
    // is 8 + 2 * 3 = 14 wide, so the next one at 13 + 16 = 29 leaves a gap of 2.
    EXPECT_DOUBLE_EQ(quad[0].plate.x, 20 - 4 - 3);
    EXPECT_DOUBLE_EQ(quad[0].plate.y, 114 - 6 - 1);
    EXPECT_EQ(quad[1].text, "∥");
    EXPECT_DOUBLE_EQ(quad[1].plate.x, quad[0].plate.x + 16);
    EXPECT_EQ(quad[2].text, "∥");  // on segment 2
    EXPECT_EQ(quad[3].text, "⚓\xEF\xB8\x8E");
    // A fixed vertex has its anchor 12 points off on both axes: vertex 1 at (40, 100) gives (52,
    // 88), so the plate starts at x = 45 and y = 81, with the text 1 point further at 82.
    EXPECT_DOUBLE_EQ(quad[3].plate.x, 40 + 12 - 4 - 3);
    EXPECT_DOUBLE_EQ(quad[3].textOrigin.y, 100 - 12 - 6 - 1 + 1);
    // The hidden square's glyph shows only with hidden objects shown.
    EXPECT_TRUE(glyphsOf(-200, -50).empty());
    canvas.showHidden = true;
    EXPECT_EQ(glyphsOf(-200, -50).size(), 1u);
}

TEST_F(ConstraintToolsTest, LinkPicksPointsAndCentres) {
    // The reach for link points ends just short of 12 points, wider than the 10 of the fix tool.
    EXPECT_EQ(tools.pointRefUnder(ViewPoint{120 + 11.9, 120})->ref, "v2");
    EXPECT_FALSE(tools.pointRefUnder(ViewPoint{120 + 12, 120}));
    EXPECT_EQ(tools.pointRefUnder(ViewPoint{202, 1})->ref, "c");
    EXPECT_EQ(tools.pointRefUnder(ViewPoint{202, 1})->id, "3");
    EXPECT_FALSE(tools.centreRefUnder(ViewPoint{20, -1}));  // a straight segment has no centre
    EXPECT_EQ(tools.centreRefUnder(ViewPoint{200, 11})->ref, "c");
}

TEST_F(ConstraintToolsTest, LinkClicksStoreOnTheSecondObjectAndMoveIt) {
    tools.startLink("lcoin");
    EXPECT_EQ(canvas.draft.mode, DraftMode::link);
    clickAll({{121, 121}, {149, 99}}, true);  // vertex 2 of 12, then vertex 0 of 17
    EXPECT_FALSE(canvas.linkFirst);
    // The object clicked second moves: its vertex 0 goes to (120, 120), where vertex 2 of object
    // 12 stays.
    const std::optional<V> moved = pointRef(project(), "17", "v0");
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->x, 120, 1e-9);
    EXPECT_NEAR(moved->y, 120, 1e-9);
    const std::vector<LinkGlyph> glyphs = tools.linkGlyphs([](const std::string&) { return TextSize{8, 12}; });
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].plate.text, "●");
    EXPECT_DOUBLE_EQ(glyphs[0].plate.plate.x, 120 + 8);
    EXPECT_EQ(fixture.session.history().undoName(), "Więzy między obiektami");

    // One object twice: refused, the first pick dropped.
    const std::string before = project().data();
    // No startLink here: the coincidence tool is still on after storing the previous link.
    clickAll({{101, 101}, {119, 101}}, true);
    EXPECT_EQ(lastAlert(), "Wybierz punkt na innym obiekcie. Więzy wewnątrz jednego konturu są w grupie „Więzy”.");
    EXPECT_EQ(project().data(), before);
    EXPECT_FALSE(canvas.linkFirst);
    // Point on a line takes a straight segment first.
    tools.startLink("lonl");
    // The circle is not accepted as the first pick, so nothing is pending until the segment is
    // clicked. A segment is referred to by its bare index, "0", where a vertex has "v0" and a
    // centre "c".
    tools.linkClick(ViewPoint{200, 11});
    EXPECT_FALSE(canvas.linkFirst);
    tools.linkClick(ViewPoint{20, 99});
    ASSERT_TRUE(canvas.linkFirst);
    EXPECT_EQ(canvas.linkFirst->ref, "0");
}

TEST_F(ConstraintToolsTest, RemovingConstraintsNeedsASelection) {
    // With nothing selected the call must leave neither an undo step nor a changed document.
    const size_t steps = fixture.session.history().undoGroups();
    tools.removeSelectedConstraints();
    EXPECT_EQ(fixture.session.history().undoGroups(), steps);
    EXPECT_FALSE(project().changed());
    canvas.selected = {"1"};
    tools.removeSelectedConstraints();
    EXPECT_TRUE(constraintMarkers(project(), "1").empty());
    // The empty list alone could not tell a removal from an object that never had keys, so the
    // recorded step is checked as well.
    EXPECT_EQ(fixture.session.history().undoName(), "Usuń więzy");
}

}  // namespace
}  // namespace qv
