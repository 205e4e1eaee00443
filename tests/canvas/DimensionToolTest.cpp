// The dimension tool over a headless session: picking, variants, the automatic key, Tab and the clicks
// that start, turn and place a pending dimension.
#include <gtest/gtest.h>

#include "../app/SessionTestSupport.h"
#include "DimensionTestDrawing.h"
#include "canvas/CanvasState.h"
#include "canvas/DimensionTool.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"

namespace qv {
namespace {

// Steps the dimension tool through picking, choosing a variant and clicking, on the shared drawing
// at one view point per millimetre. State between clicks lives in canvas.dimPending: the first
// click on a shape fills it, cursor moves change its key and offset, and a later click turns it
// into another dimension or places it. The canvas is shared with the tool, so tests also write a
// pending dimension straight into it to start from the middle of that path.
class DimensionToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        fixture.openFile("w.cb", test::dimensionDrawing());
        test::unitView(canvas);
        canvas.draft.mode = DraftMode::dimension;
    }
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    // A result means that the click placed a dimension and its editor can open. Nothing comes back
    // when the click began or changed a pending one, or was refused.
    std::optional<DimensionEditorTarget> click(double x, double y) { return tool.dimensionToolClick(ViewPoint{x, y}); }

    test::SessionFixture fixture;
    CanvasState canvas;
    DimensionTool tool{fixture.session, canvas};
};

TEST_F(DimensionToolTest, PicksTheNearestSegmentOrCircleWithinEightPoints) {
    struct Case {
        const char* what;
        ViewPoint at;
        std::optional<DimensionPick> pick;
    };
    // The limit of eight points is exclusive. A circle is measured to its rim: (200, 17.9) is 17.9
    // from the centre and 7.9 from the rim of radius 10. At (43, -3) both sides are equally far,
    // since their shared corner (40, 0) is the nearest point of each, so the lower index wins.
    const Case cases[] = {
        {"7.9 points under segment 0", {20, -7.9}, DimensionPick{"1", 0}},
        {"8 points under segment 0", {20, -8}, std::nullopt},
        {"right side", {43, 10}, DimensionPick{"1", 1}},
        {"corner tie keeps the lower segment", {43, -3}, DimensionPick{"1", 0}},
        {"a circle as a whole", {200, 17.9}, DimensionPick{"3", std::nullopt}},
        {"the open line", {115, 20}, DimensionPick{"2", 0}},
        {"hidden square", {5, -101}, std::nullopt},
        {"empty canvas", {500, 500}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tool.dimensionPick(c.at), c.pick) << c.what;
    // A selected object can be picked even on a hidden layer; showHidden does the same without a
    // selection.
    canvas.selected = {"6"};
    EXPECT_EQ(tool.dimensionPick(ViewPoint{5, -101}), (DimensionPick{"6", 0}));
    canvas.selected.clear();
    canvas.showHidden = true;
    EXPECT_EQ(tool.dimensionPick(ViewPoint{5, -101}), (DimensionPick{"6", 0}));
}

TEST_F(DimensionToolTest, VariantsAndTheAutomaticKeyFollowTheSegment) {
    using Keys = std::vector<std::string>;
    // The order matters, because the first key is the default and Tab steps through the rest.
    // Sides along an axis offer the rectangle's width or height first, while a sloped segment adds
    // its horizontal and vertical extents.
    EXPECT_EQ(tool.dimensionVariants({"1", "edge:0", 0}), (Keys{"width", "edge:0"}));
    EXPECT_EQ(tool.dimensionVariants({"1", "edge:1", 1}), (Keys{"height", "edge:1"}));
    EXPECT_EQ(tool.dimensionVariants({"2", "edge:0", 0}), (Keys{"edge:0", "hedge:0", "vedge:0"}));
    EXPECT_EQ(tool.dimensionVariants({"3", "diameter", std::nullopt}), (Keys{"diameter", "radius"}));
    EXPECT_EQ(tool.dimensionVariants({"5", "angle:1", 1}), (Keys{"angle:1"}));

    // The segment's box spans x 100–130 and y 0–40. A cursor within just one of those ranges picks
    // the extent along that axis; within both or neither, the true length stays.
    const DimensionPending sloped{"2", "edge:0", 0};
    EXPECT_EQ(tool.autoKey(sloped, V(115, 60)), "hedge:0");   // above, inside the x-range
    EXPECT_EQ(tool.autoKey(sloped, V(150, 20)), "vedge:0");   // beside, inside the y-range
    EXPECT_EQ(tool.autoKey(sloped, V(115, 20)), "edge:0");    // inside the box
    EXPECT_EQ(tool.autoKey(sloped, V(150, 60)), "edge:0");    // outside both
    EXPECT_EQ(tool.autoKey({"1", "edge:0", 0}, V(20, 60)), "width");  // axis-parallel: the first always
    DimensionPending forced = sloped;
    // Once forced, the key no longer follows the cursor: the same point (115, 60) chose hedge:0
    // above.
    forced.key = "vedge:0";
    forced.forced = true;
    EXPECT_EQ(tool.autoKey(forced, V(115, 60)), "vedge:0");
}

TEST_F(DimensionToolTest, CursorAndTabChooseTheVariantAndOffset) {
    EXPECT_FALSE(click(115, 20));
    ASSERT_TRUE(canvas.dimPending);
    EXPECT_EQ(canvas.dimPending->key, "edge:0");
    tool.updatePendingDimension(ViewPoint{115, 60});
    EXPECT_EQ(canvas.dimPending->key, "hedge:0");
    EXPECT_DOUBLE_EQ(canvas.dimPending->offset, 40);  // y 60 against the mean y 20
    // cycleDimensionVariant takes no position and reads the last cursor from the canvas, so this
    // must be set before the call.
    canvas.lastCursor = ViewPoint{115, 60};
    ASSERT_TRUE(tool.cycleDimensionVariant());
    EXPECT_EQ(canvas.dimPending->key, "vedge:0");
    EXPECT_TRUE(canvas.dimPending->forced);
    EXPECT_DOUBLE_EQ(canvas.dimPending->offset, 115 - 115);  // follows the cursor again
    tool.updatePendingDimension(ViewPoint{150, 20});
    EXPECT_EQ(canvas.dimPending->key, "vedge:0");
    // The vertical extent is offset from the mean x of the ends, 115, so a cursor at x 150 gives
    // 35.
    EXPECT_DOUBLE_EQ(canvas.dimPending->offset, 35);
    EXPECT_TRUE(tool.pendingLayout(*canvas.dimPending));

    // A single variant: Tab changes nothing.
    canvas.dimPending = DimensionPending{"5", "angle:1", 1, 12, false};
    // The false result tells the caller that nothing changed, and the key must not become forced
    // by it.
    EXPECT_FALSE(tool.cycleDimensionVariant());
    EXPECT_FALSE(canvas.dimPending->forced);
}

TEST_F(DimensionToolTest, SecondClickTurnsPlacesOrLinks) {
    struct Case {
        const char* what;
        ViewPoint first, second;
        std::string pendingID, pendingKey;  // empty: the second click placed the dimension
        std::string placedKey;
    };
    // Segments next to each other turn into the angle at the corner they share, numbered as the
    // later segment: 2 and 3 meet at corner 3, and 3 and 0 wrap round to corner 0. Opposite sides
    // share no corner, so that click places the width instead.
    const Case cases[] = {
        {"segments 2 then 3", {20, 21}, {-1, 10}, "1", "angle:3", ""},
        {"segments 3 then 0", {-1, 10}, {20, -1}, "1", "angle:0", ""},
        {"segments 0 then 2 are not adjacent", {20, -1}, {20, 21}, "", "", "width"},
        {"the same segment", {20, -1}, {25, -2}, "", "", "width"},
        {"a circle then another object", {200, 11}, {20, -1}, "1", "link:3", ""},
        {"empty canvas", {20, -1}, {500, 500}, "", "", "width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that turn or link leave a pending dimension behind, which would make the next
        // first click act as a second one.
        canvas.dimPending.reset();
        EXPECT_FALSE(click(c.first.x, c.first.y));
        ASSERT_TRUE(canvas.dimPending);
        // Kept so that the click on empty canvas can be shown to move the dimension to the cursor
        // before placing it.
        const double offset = canvas.dimPending->offset;
        const std::optional<DimensionEditorTarget> placed = click(c.second.x, c.second.y);
        if (c.pendingKey.empty()) {
            ASSERT_TRUE(placed);
            EXPECT_FALSE(canvas.dimPending);
            EXPECT_EQ(placed->key, c.placedKey);
            if (c.second.x == 500) {
                EXPECT_NE(*placed->offset, offset);  // the cursor moved it first
            }
        } else {
            EXPECT_FALSE(placed);
            ASSERT_TRUE(canvas.dimPending);
            EXPECT_EQ(canvas.dimPending->id, c.pendingID);
            EXPECT_EQ(canvas.dimPending->key, c.pendingKey);
        }
    }
    EXPECT_EQ(fixture.session.status(),
              "Odległość środków #3 → #1: przesuń myszą, kliknij, wpisz wartość. Tab: po prostej / X / Y.");
}

TEST_F(DimensionToolTest, CentreDistancesPlaceOnAThirdObjectUnlessAlongAnAxis) {
    // The centres are (20, 10) and (200, 0). The click at (1, 110) is outside x 20–200 and outside
    // y 0–10, so the automatic key stays link:3 rather than changing to one along an axis.
    canvas.dimPending = DimensionPending{"1", "link:3", std::nullopt, 30, false};
    const auto placed = click(1, 110);  // the quadrilateral, outside both ranges of the centres
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->id, "1");
    EXPECT_EQ(placed->key, "link:3");
    // With a forced distance along an axis, a click on a third object continues the chain: the new
    // object 12 carries a distance to object 1, the previous carrier.
    canvas.dimPending = DimensionPending{"1", "hlink:3", std::nullopt, 30, true};
    EXPECT_FALSE(click(105, 100));
    ASSERT_TRUE(canvas.dimPending);
    EXPECT_EQ(canvas.dimPending->id, "12");
    // Just the part after the colon is compared, leaving the variant of the new link open.
    EXPECT_EQ(canvas.dimPending->key.substr(canvas.dimPending->key.find(':')), ":1");
}

TEST_F(DimensionToolTest, AScaledEllipseCannotBeDimensioned) {
    // The circle is scaled twice in width, so its top is at y 10 and the click is one point away:
    // it is found, then refused with an alert and no pending dimension.
    EXPECT_FALSE(click(300, 11));
    EXPECT_FALSE(canvas.dimPending);
    EXPECT_EQ(fixture.alertTexts(), std::vector<std::string>{"Tego obiektu nie można wymiarować (np. elipsa po skalowaniu)."});
}

}  // namespace
}  // namespace qv
