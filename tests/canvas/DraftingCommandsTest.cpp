// The drafting commands over a headless session: tangent circles, measured distances, nudging, operation
// order and assignment, the display unit, and the canvas-command flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <nlohmann/json.hpp>

#include "../app/SessionTestSupport.h"
#include "canvas/CanvasState.h"
#include "canvas/DraftingCommands.h"
#include "document/DisplayUnit.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "platform/CAMError.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {
namespace {

// Two open lines meeting at the origin (along +X and +Y), a closed 10 × 10 square at (200, 0) and a line
// on a hidden layer.
std::string drafting() {
    // Builds an open polyline of two points given as "x,y,z" text. Its matrix is the identity, so
    // the numbers in the file are also world coordinates.
    auto line = [](const std::string& id, const std::string& a, const std::string& b) {
        return "<pline id=\"" + id + "\" Closed=\"false\"><mat m=\"Identity\"/><pts><p>" + a + "</p><p>" + b +
               "</p></pts></pline>";
    };
    // The tests count on this layout: four shapes in the order 1, 2, 3, 4, the last one hidden,
    // and two operations in part P, where A refers to shape 1 and B to shape 2. The square stores
    // four points and Closed="true", so its edge from (200, 10) back to (200, 0) is implied.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects>" +
           line("1", "0,0,0", "100,0,0") + line("2", "0,0,0", "0,100,0") +
           "<pline id=\"3\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>200,0,0</p><p>210,0,0</p><p>210,10,0</p>"
           "<p>200,10,0</p></pts></pline></objects></layer>"
           "<layer name=\"H\" color=\"1,2,3\" visible=\"false\"><objects>" +
           line("4", "0,50,0", "100,50,0") +
           "</objects></layer></layers><parts><part Name=\"P\"><machineops>"
           "<profile><Name>A</Name><primitive><prim>1</prim></primitive></profile>"
           "<profile><Name>B</Name><primitive><prim>2</prim></primitive></profile>"
           "</machineops></part></parts></CADFile>\n";
}

// Each test gets its own session with the drawing above already open and the draft bar built. The
// commands, the canvas state and the session are then driven directly, and results are read back
// from the document, the status line, the alerts and the undo history.
class DraftingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit is pinned before the bar is built, because the bar's texts depend on it. Tests
        // that want inches change the override later and then refresh the bar or start a tool.
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        fixture.openFile("d.cb", drafting());
        commands.makeDraftBar();
    }
    // The override is static and outlives the fixture, so without this reset a test that switched
    // to inches would leave them to the tests that run after it.
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    // Looked up at each call instead of being kept, so that a test which opens a file again reads
    // the new project. A document must be open, since the pointer is dereferenced unchecked.
    Project& project() { return *fixture.session.project(); }
    const std::string& status() { return fixture.session.status(); }
    // The newest alert, or an empty text when there has been none, as back() may not be called on
    // an empty list. Older alerts stay in the list, so compare right after the step that should
    // raise one.
    std::string lastAlert() { return fixture.alertTexts().empty() ? "" : fixture.alertTexts().back(); }
    // The first vertex in world coordinates.
    V origin(const std::string& id) {
        // Going through the shape's matrix gives the true position whether a move changed the
        // matrix or the points. The shape must exist and have at least one vertex.
        const Shape* shape = project().shape(id);
        return transform(shape->vertices().front(), *matrix(shape->node()));
    }

    test::SessionFixture fixture;
    CanvasState canvas;
    ReliefCache reliefs;
    // Declared last because members are built in order of declaration and this one takes the
    // session, the canvas and the cache above it. It is also the first to be destroyed.
    DraftingCommands commands{fixture.session, canvas, reliefs};
};

// Two crossing lines have four circles of a given radius that touch both. For the axes and radius
// 5 the centres are (±5, ±5), and the one nearest to the given point is returned.
TEST(TangentCircleCentre, NearestCandidateOrParallelRefusal) {
    const std::pair<V, V> alongX{V(0, 0), V(100, 0)}, alongY{V(0, 0), V(0, 100)};
    struct Case {
        V near;
        V centre;
    };
    // The last point is far from all four centres, yet still decides: (3, -90) is 2 away in x from
    // (5, -5) and 8 away from (-5, -5), with the same 85 in y.
    for (const Case& c : {Case{V(8, 8), V(5, 5)}, Case{V(-8, 8), V(-5, 5)}, Case{V(3, -90), V(5, -5)}}) {
        const V centre = DraftingCommands::tangentCircleCentre(alongX, alongY, 5, c.near);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-9);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-9);
    }
    // The lines are infinite: the tangent points need not lie on the picked edges.
    const V far = DraftingCommands::tangentCircleCentre({V(50, 0), V(60, 0)}, {V(0, 50), V(0, 60)}, 5, V(8, 8));
    // The edges cover 50 to 60 on each axis, while the circle touches the axes at (5, 0) and (0,
    // 5), outside both edges.
    EXPECT_NEAR(far.x, 5, 1e-9);
    EXPECT_NEAR(far.y, 5, 1e-9);
    // These lines are 5 apart, so a circle touching both would need radius 2.5. With radius 2
    // there is no centre to return and the function throws.
    EXPECT_EQ(test::thrownMessage([] {
                  DraftingCommands::tangentCircleCentre({V(0, 0), V(10, 0)}, {V(0, 5), V(10, 5)}, 2, V(0, 0));
              }),
              "Krawędzie są równoległe — okrąg styczny do obu wymaga innego promienia albo innych krawędzi.");
}

// Walks through the whole tool: a miss, a hidden line, the first pick, a second miss and the
// second pick. A miss must leave the state as it was, whether or not an edge has already been
// picked.
TEST_F(DraftingCommandsTest, TangentCircleFromTwoClickedEdges) {
    commands.startCircleTangent();
    EXPECT_EQ(commands.bar.typedFieldA, "5");
    canvas.setScale(2);  // pick radius 10 points = 5 mm
    // The click is 6 mm from the line along +X, just outside the 5 mm radius, so nothing is picked
    // and the status asks for a closer click.
    commands.tangentCircleClick(V(50, 6));
    EXPECT_EQ(status(), "Kliknij bliżej prostej krawędzi (odcinka).");
    EXPECT_FALSE(commands.tangentPick);
    commands.tangentCircleClick(V(50, 50.5));  // only the hidden line is this near
    EXPECT_FALSE(commands.tangentPick);
    commands.tangentCircleClick(V(8, 0.5));
    EXPECT_EQ(status(), "Pierwsza krawędź wybrana — kliknij drugą.");
    ASSERT_TRUE(commands.tangentPick);
    commands.tangentCircleClick(V(90, 90));  // far from everything: the first pick stays
    ASSERT_TRUE(commands.tangentPick);
    commands.tangentCircleClick(V(0.5, 8));
    // The new shape comes last in shapes(), even after the line on the hidden layer. Both clicks
    // lie in the quadrant where x and y are positive, hence the centre (5, 5).
    const Shape& circle = project().shapes().back();
    EXPECT_EQ(circle.kind(), "circle");
    EXPECT_NEAR(circle.center()->x, 5, 1e-9);
    EXPECT_NEAR(circle.center()->y, 5, 1e-9);
    EXPECT_NEAR(*circle.diameter(), 10, 1e-9);
    EXPECT_EQ(fixture.session.history().undoName(), "Okrąg styczny");
    EXPECT_EQ(status(), "Okrąg styczny R 5 mm. Kolejne: kliknij dwie krawędzie.");
    // Success clears the pick but keeps the tool, so the next two clicks can draw another circle.
    // The canvas-command flag must be down again once the commit is over.
    EXPECT_FALSE(commands.tangentPick);
    EXPECT_EQ(canvas.draft.mode, DraftMode::circleTangent);
    EXPECT_FALSE(fixture.session.applyingCanvasCommand());
}

// The bar's lengths: the tangent radius and the grid step left as shown in inches keep their value (5 mm
// shows as 0,1969, 10 mm as 0,3937); a radius typed before the display unit changes keeps its length in
// the new unit, either way.
TEST_F(DraftingCommandsTest, BarLengthsKeepTheirValueInInchesAndFollowTheUnit) {
    const auto tangentCircle = [this] {
        canvas.setScale(2);
        commands.tangentCircleClick(V(8, 0.5));
        commands.tangentCircleClick(V(0.5, 8));
        return *project().shapes().back().diameter() / 2;
    };
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    // Changing the override does not touch the bar's texts by itself; this call rewrites them in
    // the new unit.
    commands.syncUnitControls();
    EXPECT_EQ(commands.bar.gridStepText, "0,3937");
    commands.bar.gridToggle = true;
    commands.applySnapSettings(false);
    // The comparison is exact because the shown text is rounded: 0,3937 in read back would give
    // 9.99998 mm. Getting 10 means that the untouched text was not turned into a new step.
    EXPECT_EQ(canvas.gridStep, 10);
    EXPECT_EQ(fixture.settings.number("draft.step"), 10);
    commands.startCircleTangent();
    EXPECT_EQ(commands.bar.typedFieldA, "0,1969");
    // Committing with no edge picked stores the radius without drawing. Reading 0,1969 in back
    // would give 5.00126 mm, so the stored 5 comes from the kept value.
    commands.commitTypedSize();
    EXPECT_EQ(fixture.settings.number("draft.tangentRadius"), 5);
    EXPECT_EQ(tangentCircle(), 5);

    struct Case {
        DisplayUnit from, to;
        const char* typed;
        const char* shownAfter;
        double radius;
    };
    // In the first row 8 mm is 0.31496 in, shown as 0,315, which read back would be 8.001 mm; the
    // circle must still get 8. In the second row 0,25 in is exactly 6.35 mm.
    const Case cases[] = {
        {DisplayUnit::mm, DisplayUnit::inch, "8", "0,315", 8},
        {DisplayUnit::inch, DisplayUnit::mm, "0,25", "6,35", 6.35},
    };
    for (const Case& c : cases) {
        fixture.openFile("d.cb", drafting());
        // The unit has to be set before the tool starts, because starting it fills the field in
        // the unit then in force.
        DisplayUnit::setTestOverride(c.from);
        commands.startCircleTangent();
        commands.bar.typedFieldA = c.typed;
        // Setting the text alone tells the commands nothing. This call stands for the user's
        // keystroke and marks field 0 as typed, which makes its length the one to carry over into
        // the new unit.
        commands.typedEdited(0);
        commands.setDisplayUnit(c.to);
        EXPECT_EQ(commands.bar.typedFieldA, c.shownAfter);
        EXPECT_EQ(commands.bar.typedPlaceholder, c.to.symbol());
        EXPECT_DOUBLE_EQ(tangentCircle(), c.radius);
    }
}

// A size typed in inches into the bar is the document's own number: 2,6 in drafts 66.04 mm, which reads
// back as 2,6, never the product's binary tail.
TEST_F(DraftingCommandsTest, TypedInchSizesAreTheDocumentsNumbers) {
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    commands.startCircleTangent();
    commands.bar.typedFieldA = "2,6";
    commands.typedEdited(0);
    // The size is optional and is empty while the field holds no usable length, so it is checked
    // before it is dereferenced below.
    ASSERT_TRUE(canvas.draft.typedSizes[0]);
    EXPECT_EQ(*canvas.draft.typedSizes[0], 66.04);
    EXPECT_EQ(lengthText(*canvas.draft.typedSizes[0]), "2,6");
}

TEST_F(DraftingCommandsTest, TangentCirclePicksTheClosingEdgeAndHiddenLinesWhenShown) {
    commands.startCircleTangent();
    canvas.setScale(2);
    commands.tangentCircleClick(V(199.5, 5));  // the closing edge (200, 10) → (200, 0)
    ASSERT_TRUE(commands.tangentPick);
    // An edge is kept as start and end in drawing order, so the closing edge starts at the last
    // vertex, (200, 10), and ends at the first.
    EXPECT_EQ(commands.tangentPick->first, V(200, 10));
    // Choosing the tool again in the pop-up keeps the first pick; the menu command starts afresh.
    commands.bar.toolIndex = static_cast<int>(DraftMode::circleTangent);
    // The pop-up's index is the numeric value of the mode. Picking the mode that is already active
    // must not count as a restart, or the user would lose the first edge.
    commands.changeDraftMode();
    EXPECT_TRUE(commands.tangentPick);
    commands.startCircleTangent();
    EXPECT_FALSE(commands.tangentPick);
    canvas.showHidden = true;
    commands.tangentCircleClick(V(50, 50.5));
    ASSERT_TRUE(commands.tangentPick);
    EXPECT_EQ(commands.tangentPick->first, V(0, 50));
}

TEST_F(DraftingCommandsTest, RefusedTangentCircleReportsNoSuccess) {
    // A stored radius of -1 would give a diameter of -2, which is refused when the circle is
    // added. That makes the refusal come at the second click, after both picks have succeeded.
    fixture.settings.setValue("draft.tangentRadius", -1.0);
    commands.startCircleTangent();
    commands.bar.typedFieldA = "nic";  // unreadable: the stored radius is used
    canvas.setScale(2);
    commands.tangentCircleClick(V(8, 0.5));
    // A copy is needed, since status() returns a reference to a text that the next click changes.
    const std::string before = status();
    commands.tangentCircleClick(V(0.5, 8));
    EXPECT_EQ(lastAlert(), "Średnica musi być dodatnia.");
    EXPECT_EQ(project().shapes().size(), 4u);
    EXPECT_EQ(status().find("Okrąg styczny"), std::string::npos);
    // The refusal ends the step: the second click's prompt is gone (the line shows the project again), and
    // so is the pick.
    EXPECT_EQ(before, "Pierwsza krawędź wybrana — kliknij drugą.");
    EXPECT_EQ(status().find("kliknij drugą"), std::string::npos) << status();
    EXPECT_FALSE(commands.tangentPick);
    EXPECT_FALSE(fixture.session.applyingCanvasCommand());

    // Parallel edges are refused by their own message, with the same end of the step.
    fixture.settings.setValue("draft.tangentRadius", 5.0);
    // The tool is not started again: a refusal drops the pick but leaves the mode, so this click
    // counts as a first pick. The field still holds the unreadable text, so the stored radius, now
    // 5, applies.
    commands.tangentCircleClick(V(8, 0.5));
    EXPECT_EQ(status(), "Pierwsza krawędź wybrana — kliknij drugą.");
    commands.tangentCircleClick(V(205, 0.5));  // the square's bottom edge, parallel to the first
    EXPECT_EQ(lastAlert(), "Krawędzie są równoległe — okrąg styczny do obu wymaga innego promienia albo innych krawędzi.");
    EXPECT_EQ(status().find("kliknij drugą"), std::string::npos) << status();
    EXPECT_FALSE(commands.tangentPick);
}

// Each typed field stops following the pointer once the user types into it, the other goes on until it is
// typed into too; Return draws the typed sizes, and the next figure follows the pointer again.
TEST_F(DraftingCommandsTest, TypedFieldsFreezeOneByOne) {
    DraftBar& bar = commands.bar;
    DraftEngine& draft = canvas.draft;
    // The cursor has to move first, because updateTypedLive then fills the fields from the figure
    // under the new cursor position.
    const auto pointer = [&](double x, double y) {
        draft.updateCursor(V(x, y));
        commands.updateTypedLive();
    };
    // Imitates typing: the text goes into the field first, then typedEdited reads it and freezes
    // that field.
    const auto type = [&](size_t field, const std::string& text) {
        (field == 0 ? bar.typedFieldA : bar.typedFieldB) = text;
        commands.typedEdited(field);
    };
    commands.startDraft(DraftMode::rectangle);
    draft.click(V(300, 300));
    commands.focusTypedIfNeeded();
    // The figure starts at (300, 300), so this pointer gives a width of 19.81 and a height of 10,
    // and both fields show it.
    pointer(319.81, 310);
    EXPECT_EQ(bar.typedFieldA, "19,81");
    EXPECT_EQ(bar.typedFieldB, "10");
    type(0, "100");
    pointer(340, 330);
    EXPECT_EQ(bar.typedFieldA, "100");
    EXPECT_EQ(bar.typedFieldB, "30");
    EXPECT_EQ(draft.dimensions(), "Szerokość: 100  •  Wysokość: 30");
    // The corner opposite the first click mixes both sources: x is 300 plus the typed 100, y is
    // the pointer's 330.
    EXPECT_EQ(draft.preview().at(2), V(400, 330));
    type(1, "6");  // half typed: already the height shown
    EXPECT_EQ(draft.dimensions(), "Szerokość: 100  •  Wysokość: 6");
    type(1, "60");
    pointer(350, 350);
    EXPECT_EQ(bar.typedFieldA, "100");
    EXPECT_EQ(bar.typedFieldB, "60");
    EXPECT_EQ(draft.preview().at(2), V(400, 360));
    // Finishes the rectangle from the typed 100 × 60 without a second click. The pointer at (350,
    // 350) plays no part any more, as both sizes are typed.
    commands.commitTypedSize();
    const Shape& made = project().shapes().back();
    const Matrix m = *matrix(made.node());
    EXPECT_EQ(transform(made.vertices().at(0), m), V(300, 300));
    EXPECT_EQ(transform(made.vertices().at(2), m), V(400, 360));
    EXPECT_EQ(bar.typedDirty, (std::array<bool, 2>{}));

    // The next figure: both fields follow the pointer; text that is no length yet leaves the ghost to it.
    draft.click(V(500, 500));
    commands.focusTypedIfNeeded();
    pointer(520, 510);
    EXPECT_EQ(bar.typedFieldA, "20");
    EXPECT_EQ(bar.typedFieldB, "10");
    // The field counts as typed, so the pointer no longer overwrites the "-", but there is no size
    // to freeze. The width therefore goes on following the pointer: 530 - 500 = 30.
    type(0, "-");
    pointer(530, 540);
    EXPECT_EQ(bar.typedFieldA, "-");
    EXPECT_EQ(bar.typedFieldB, "40");
    EXPECT_EQ(draft.dimensions(), "Szerokość: 30  •  Wysokość: 40");

    // Esc drops what was typed.
    type(0, "100");
    commands.cancelDraft();
    EXPECT_EQ(bar.typedDirty, (std::array<bool, 2>{}));
    EXPECT_FALSE(draft.typedSizes[0]);
    EXPECT_EQ(bar.typedFieldA, "");
}

TEST_F(DraftingCommandsTest, MeasuredDistanceKeepsTheDirection) {
    // Answers are queued as distance, ΔX and ΔY. The form offers 50, 30 and 40 here, so just the
    // distance is changed and the direction has to come from the measured points.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"100", "30", "40"});
    commands.setMeasuredDistance({V(200, 0), V(230, 40)}, "3", "1");
    // The offset (30, 40) has length 50, so length 100 in the same direction is (60, 80). Shape 3
    // moves by the difference, (30, 40), from (200, 0) to (230, 40).
    EXPECT_EQ(origin("3"), V(230, 40));
    EXPECT_EQ(fixture.session.history().undoName(), "Ustaw odległość");
    EXPECT_EQ(status(), "Odległość ustawiona: 100 mm (ΔX 60, ΔY 80)");
    ASSERT_EQ(fixture.platform.form.log.size(), 1u);
    EXPECT_NE(fixture.platform.form.log[0].find("Odległość [mm]=50 | ΔX [mm]=30 | ΔY [mm]=40"), std::string::npos);
}

TEST_F(DraftingCommandsTest, MeasuredDistanceMovesTheSelectionButNotTheFixedObject) {
    canvas.selected = {"1", "2", "3"};
    // The distance is left at 50 and ΔX goes from 30 to 35, so the deltas decide and the move is
    // (5, 0). The whole selection takes it, apart from shape 1, which is passed as the fixed
    // object and must stay although it is selected.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"50", "35", "40"});
    commands.setMeasuredDistance({V(200, 0), V(230, 40)}, "3", "1");
    EXPECT_EQ(origin("3"), V(205, 0));
    EXPECT_EQ(origin("2"), V(5, 0));
    EXPECT_EQ(origin("1"), V(0, 0));
}

TEST_F(DraftingCommandsTest, MeasuredDistanceRefusalsMoveNothing) {
    // A yes or no, not a count: whether anything could be undone before the refusals. It must read
    // the same afterwards.
    const auto steps = fixture.session.history().canUndo();
    // The deltas are left as offered, otherwise they would win and the negative distance would be
    // ignored.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"-5", "30", "40"});
    commands.setMeasuredDistance({V(0, 0), V(30, 40)}, "3", std::nullopt);
    EXPECT_EQ(lastAlert(), "Odległość nie może być ujemna.");
    fixture.platform.form.answers.push_back(std::vector<std::string>{"abc", "30", "40"});
    commands.setMeasuredDistance({V(0, 0), V(30, 40)}, "3", std::nullopt);
    EXPECT_EQ(lastAlert(), "Nieprawidłowa liczba: abc");
    // A move the document refuses is rolled back and announces nothing.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"100", "30", "40"});
    // The distance is valid here, so the form is accepted and the refusal comes from the move
    // itself, as there is no shape 99.
    commands.setMeasuredDistance({V(0, 0), V(30, 40)}, "99", std::nullopt);
    EXPECT_EQ(status().find("Odległość ustawiona"), std::string::npos);
    EXPECT_EQ(fixture.session.history().canUndo(), steps);
    EXPECT_EQ(origin("3"), V(200, 0));
}

TEST_F(DraftingCommandsTest, NudgeStepAndShiftNudge) {
    commands.bar.moveStepIndex = 1;
    commands.changeMoveStep();
    EXPECT_EQ(status(), "Krok przesuwania: 0,1 mm (M i strzałki; Shift = ×10)");
    EXPECT_EQ(fixture.settings.number("draft.moveStep"), 0.1);
    EXPECT_DOUBLE_EQ(canvas.moveStep, 0.1);
    canvas.selected = {"3"};
    // The factor of ten for Shift is applied by the caller; nudgeSelection takes the final offset
    // in millimetres. Ten steps of 0.1 move the square by 1 mm.
    commands.nudgeSelection(10 * canvas.moveStep, 0);  // Shift + right arrow
    EXPECT_NEAR(origin("3").x, 201, 1e-9);
    EXPECT_EQ(fixture.session.history().undoName(), "Przesuń o krok");
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"3"}));
    EXPECT_EQ(status(), "Przesunięto o ΔX 1 ΔY 0 mm");
    fixture.session.undo();
    EXPECT_EQ(origin("3"), V(200, 0));
    // One undo empties the history, so the nudge was a single step and choosing the move step
    // added none.
    EXPECT_FALSE(fixture.session.history().canUndo());
}

TEST_F(DraftingCommandsTest, NudgeWithoutSelectionOrRefusedDoesNotAnnounce) {
    commands.nudgeSelection(1, 0);
    EXPECT_FALSE(fixture.session.history().canUndo());
    // An id that the document does not hold makes the move fail. No undo step or message may
    // remain, and the selection is left as it was.
    canvas.selected = {"99"};
    commands.nudgeSelection(1, 0);
    EXPECT_FALSE(fixture.session.history().canUndo());
    EXPECT_EQ(status().find("Przesunięto"), std::string::npos);
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"99"}));
}

TEST_F(DraftingCommandsTest, DisplayUnitSwitchesTheStepControls) {
    canvas.moveStep = 1;
    commands.setDisplayUnit(DisplayUnit::inch);
    EXPECT_EQ(commands.bar.moveStepIndex, 0);
    EXPECT_EQ(commands.bar.moveStepLabels[0], "0,1\"");
    // A step of 1 mm becomes the first inch preset, 0.1 in = 2.54 mm. On the way back 2.54 mm
    // becomes the first millimetre preset, 1 mm. The step itself is kept in millimetres in both
    // units.
    EXPECT_DOUBLE_EQ(canvas.moveStep, 2.54);
    EXPECT_EQ(fixture.settings.number("draft.moveStep"), 2.54);
    EXPECT_EQ(commands.bar.gridPresets.size(), 6u);
    EXPECT_EQ(commands.bar.gridStepTooltip, "Krok siatki w in (np. 1, 0,25, 0,0625). Przecinek lub kropka dziesiętna.");
    EXPECT_EQ(commands.bar.gridUnitText, "in   ");
    EXPECT_EQ(commands.bar.typedPlaceholder, "in");
    EXPECT_EQ(status(), "Jednostki: cale. Wymiary i posuwy w calach, rysunek i plik dalej w mm.");
    commands.setDisplayUnit(DisplayUnit::mm);
    EXPECT_EQ(commands.bar.moveStepIndex, 0);
    EXPECT_DOUBLE_EQ(canvas.moveStep, 1);
    EXPECT_EQ(commands.bar.gridPresets.front(), "0,1");
    EXPECT_EQ(commands.bar.gridPresets.back(), "50");
    EXPECT_EQ(status(), "Jednostki: milimetry.");
    // A millimetre drawing is not converted: no undo step.
    EXPECT_FALSE(fixture.session.history().canUndo());
    // A step within 1e-9 mm of a preset counts as that preset.
    canvas.moveStep = 0.1 + 1e-10;
    commands.syncUnitControls();
    EXPECT_EQ(commands.bar.moveStepIndex, 1);
}

TEST_F(DraftingCommandsTest, ToolpathViewTextsNameCtrl) {
    // Toolpaths are visible at the start, so the first toggle hides them. While there is no
    // toolpath, the text for showing them also tells how to generate one.
    commands.toggleToolpathView();
    EXPECT_EQ(status(), "Ścieżki narzędzia: ukryte (Ctrl+' pokazuje)");
    commands.toggleToolpathView();
    EXPECT_EQ(status(), "Ścieżki narzędzia: widoczne (wygeneruj je Ctrl+G)");
    // Two default entries are enough, because the hint depends on whether the list is empty. Two
    // toggles follow, to hide the paths and show them again.
    canvas.toolpath.resize(2);
    commands.toggleToolpathView();
    commands.toggleToolpathView();
    EXPECT_EQ(status(), "Ścieżki narzędzia: widoczne");
    EXPECT_FALSE(fixture.session.history().canUndo());
}

TEST_F(DraftingCommandsTest, OperationCopyAndOrder) {
    commands.duplicateSelectedOperation();
    EXPECT_EQ(lastAlert(), "Zaznacz operację CAM do skopiowania.");
    commands.moveOperationUp();  // nothing selected: silently nothing
    EXPECT_FALSE(fixture.session.history().canUndo());

    fixture.session.selectTreeItem({project().operations()[0].node(), std::nullopt});
    commands.moveOperationUp();
    EXPECT_EQ(lastAlert(), "Operacja jest już pierwsza w swojej części.");
    // The refusal restored the document from its snapshot: the tree selects the restored element again.
    fixture.session.selectTreeItem({project().operations()[0].node(), std::nullopt});
    commands.duplicateSelectedOperation();
    ASSERT_EQ(project().operations().size(), 3u) << lastAlert();
    EXPECT_EQ(fixture.session.history().undoName(), "Kopiuj operację CAM");
    // The copy goes right after its source and becomes the selected operation, giving A, copy, B.
    // Moving it down then works on the copy and gives A, B, copy, which is why index 1 is B below.
    EXPECT_EQ(fixture.session.selectedItem().operation, project().operations()[1].node());
    commands.moveOperationDown();
    EXPECT_EQ(fixture.session.history().undoName(), "Kolejność operacji");
    EXPECT_EQ(project().operations()[1].name(), "B");
}

TEST_F(DraftingCommandsTest, AssignmentFollowsDocumentOrder) {
    commands.assignSelectedGeometry();
    EXPECT_EQ(lastAlert(), "Zaznacz geometrię do przypisania.");
    canvas.selected = {"3", "2"};
    // Operation B is selected in the tree, so the chooser should open with index 1 preselected.
    fixture.session.selectTreeItem({project().operations()[1].node(), std::nullopt});
    std::vector<std::string> offered;
    int offeredIndex = -1;
    // Stands in for the chooser dialog and records what it was offered. It returns 0 although 1 is
    // preselected, so the result shows that the answer decides and not the selection in the tree.
    commands.hooks.chooseOperation = [&](const std::string& informative, const std::vector<std::string>& titles,
                                         int preselected) -> std::optional<int> {
        EXPECT_EQ(informative, "2 obiekty zastąpią dotychczasową listę źródłową wybranej operacji. Pozostałe parametry "
                               "pozostaną zachowane.");
        offered = titles;
        offeredIndex = preselected;
        return 0;
    };
    commands.assignSelectedGeometry();
    EXPECT_EQ(offered, (std::vector<std::string>{"P / A", "P / B"}));
    EXPECT_EQ(offeredIndex, 1);
    EXPECT_EQ(fixture.session.history().undoName(), "Przypisz geometrię do CAM");
    // The list of A is replaced, not extended: its old reference to shape 1 is gone. B keeps shape
    // 2, so one shape may belong to two operations.
    EXPECT_EQ(project().operations()[0].refs(), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(project().operations()[1].refs(), (std::vector<std::string>{"2"}));
}

TEST_F(DraftingCommandsTest, FitSelectedFramesOnlyTheSelection) {
    // There is no window in a headless session, so the view size that fitting needs comes from
    // this hook.
    commands.hooks.viewSize = [] { return ViewSize{400, 300}; };
    canvas.selected = {"3"};
    commands.fitSelected();
    const ViewPoint inside = canvas.screen(V(205, 5));
    // The middle of the square, (205, 5), must land in the middle of a view 400 wide. The lower
    // bound on the next check rules out a runaway scale that would also put the line left of zero.
    EXPECT_NEAR(inside.x, 200, 1);
    EXPECT_GT(canvas.screen(V(100, 0)).x, -1e9);
    EXPECT_LT(canvas.screen(V(100, 0)).x, 0);  // the long line is off to the left
    canvas.selected.clear();
    commands.fitSelected();
    EXPECT_GT(canvas.screen(V(100, 0)).x, 0);
}

TEST_F(DraftingCommandsTest, FittingTheWholeDrawingFramesTheReliefsOfTheGivenCache) {
    commands.hooks.viewSize = [] { return ViewSize{400, 300}; };
    const std::vector<float> heights = {-3, -2, -1, -4};
    // The grid's data is the raw memory of the floats, so the text gets four bytes for each of the
    // 2 × 2 heights.
    std::string bytes(heights.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), heights.data(), bytes.size());
    ReliefCache elsewhere;  // the import's own cache, not the one the commands read
    addModel3D(project(), elsewhere, "grid", "surface", bytes, {{"nx", "2"}, {"ny", "2"}, {"cell", "5000"}, {"x", "0"}, {"y", "0"}});
    commands.fitSelected();
    const double drawingOnly = canvas.camera.center.x;
    EXPECT_LT(drawingOnly, 1000) << "a model without a cached relief is not framed";
    // Asking for the relief builds it and stores it in the cache that the commands read. Two cells
    // of 5000 from x = 0 span 0 to 10000, so the camera centre moves to 5000.
    reliefs.relief(models3D(project()).front());
    commands.fitSelected();
    EXPECT_NEAR(canvas.camera.center.x, 5000, 1e-6) << "the model's relief, cached in the commands' cache, is framed";
}

TEST_F(DraftingCommandsTest, CanvasCommandFlagIsClearedWhenACommitThrows) {
    // The hook throws in the middle of a commit. The exception has to reach the caller, and the
    // flag must still be cleared on that way out, or the session would go on believing that a
    // canvas command is running.
    commands.hooks.shapesSelected = [](const auto&) { throw CAMError("Odmowa."); };
    commands.startDraft(DraftMode::circle);
    EXPECT_THROW(commands.commitDraft(DraftCommand{DraftCommand::Circle{V(1, 1), 4}}), CAMError);
    EXPECT_FALSE(fixture.session.applyingCanvasCommand());
}

TEST_F(DraftingCommandsTest, PolygonSideCountAnswers) {
    // A stored count of 1 is out of range, so the form offers 6 instead. Each answer in the loop
    // is refused: too few, too many, a word, an empty text and a fraction. After a refusal no tool
    // is started.
    fixture.settings.setValue("sketch.polygonSides", 1);
    for (const char* answer : {"2", "201", "sześć", "", "6.5"}) {
        fixture.platform.form.answers.push_back(std::vector<std::string>{answer});
        commands.startPolygon();
        EXPECT_EQ(canvas.draft.mode, DraftMode::select) << answer;
    }
    EXPECT_NE(fixture.platform.form.log.front().find("Liczba boków=6"), std::string::npos);
    // Blanks and tabs around the number are ignored. With 201 refused above, 200 is the largest
    // count accepted, and an accepted count is stored for the next time.
    fixture.platform.form.answers.push_back(std::vector<std::string>{" 200\t"});
    commands.startPolygon();
    EXPECT_EQ(canvas.draft.mode, DraftMode::polygon);
    EXPECT_EQ(canvas.draft.polygonSides, 200);
    EXPECT_EQ(fixture.settings.number("sketch.polygonSides"), 200);
}

TEST_F(DraftingCommandsTest, TheSketchToolsCanBeChosenFromTheBar) {
    commands.startDraft(DraftMode::rectangle);
    for (DraftMode mode : {DraftMode::dimension, DraftMode::fillet, DraftMode::constrain, DraftMode::link}) {
        // Going back to the rectangle before each choice makes sure that the mode found afterwards
        // was set by this choice and not left from the previous round.
        commands.startDraft(DraftMode::rectangle);
        commands.bar.toolIndex = static_cast<int>(mode.value);
        commands.changeDraftMode();
        EXPECT_EQ(canvas.draft.mode, mode);
    }
    commands.startDraft(DraftMode::rectangle);
    // A mirror needs a selection first. Without one the command just alerts, and the tool in use
    // stays active.
    commands.startMirror();
    EXPECT_EQ(lastAlert(), "Zaznacz obiekty do odbicia, potem wskaż dwa punkty osi.");
    EXPECT_EQ(canvas.draft.mode, DraftMode::rectangle);
}

TEST_F(DraftingCommandsTest, StoredGridStepOutsideTheRangeFallsBackToTen) {
    fixture.settings.setValue("draft.step", 0.0);
    fixture.settings.setValue("draft.grid", true);
    // SetUp has already built the bar from the settings as they were then, so it is built again to
    // read the stored values. A step of 0 is replaced by 10, while the stored grid switch is still
    // honoured.
    commands.makeDraftBar();
    EXPECT_DOUBLE_EQ(canvas.gridStep, 10);
    EXPECT_TRUE(canvas.gridSnap);
    EXPECT_EQ(commands.bar.gridStepText, "10");
}

}  // namespace
}  // namespace qv
