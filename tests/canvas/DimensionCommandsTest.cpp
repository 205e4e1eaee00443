// The dimension value editor and commands over a headless session: typed text to values in both display
// units, the field's text and place, steps that must not be registered, the two-object start, the list
// edit and hiding.
#include <gtest/gtest.h>

#include "../app/SessionTestSupport.h"
#include "DimensionTestDrawing.h"
#include "canvas/DimensionCommands.h"
#include "canvas/DimensionTool.h"
#include "platform/LanguageScope.h"
#include "canvas/DraftingCommands.h"
#include "constraints/ConstraintEdits.h"
#include "constraints/DimensionOptions.h"
#include "constraints/DrivingDimensions.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "threed/ReliefCache.h"

namespace qv {
namespace {

// Runs the dimension editor, the list edit and the move and hide commands over a session whose
// alerts and forms answer from queued replies. SetUp loads the shared drawing in millimetres, and
// the two editor hooks copy the field's frame and text into shownFrame and shownText, so a test
// reads what would stand on screen. The drafting commands, the tool and the commands work on one
// CanvasState, so a selection or pending dimension set by one is seen by the others. Tests
// typically compare the stored value, the number of undo groups and the name of the last one
// before and after a call.
class DimensionCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        fixture.openFile("w.cb", test::dimensionDrawing());
        test::unitView(canvas);
        // A constant label size keeps the layout, and with it the editor's frame, independent of
        // fonts.
        tool.measure = [](const std::string&) { return TextSize{30, 14}; };
        commands.hooks.showEditor = [this](const ViewRect& frame, const std::string& text) {
            shownFrame = frame;
            shownText = text;
        };
        // An empty shownText means the field is closed; shownFrame keeps its last rectangle, so it
        // cannot tell whether the field is open.
        commands.hooks.hideEditor = [this](bool) { shownText.reset(); };
    }
    // The override is static and outlives the fixture, so leaving it set would carry the unit into
    // later tests.
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    Project& project() { return *fixture.session.project(); }
    size_t steps() const { return fixture.session.history().undoGroups(); }
    // Both the project and the option are dereferenced unchecked: a file must be open and the
    // shape must offer the key. Lengths come back in millimetres whatever the display unit, angles
    // in degrees.
    double value(const std::string& id, const std::string& key) { return dimensionOption(project(), id, key)->value; }
    std::string lastAlert() { return fixture.alertTexts().empty() ? "" : fixture.alertTexts().back(); }

    test::SessionFixture fixture;
    CanvasState canvas;
    ReliefCache reliefs;
    DraftingCommands drafting{fixture.session, canvas, reliefs};
    DimensionTool tool{fixture.session, canvas};
    // Members are constructed in the order they are declared, so the session, canvas, drafting
    // commands and tool must stay above the object that receives them.
    DimensionCommands commands{fixture.session, canvas, drafting, tool};
    std::optional<ViewRect> shownFrame;
    std::optional<std::string> shownText;
};

TEST_F(DimensionCommandsTest, TypedTextDrivesTheValueInTheDisplayUnit) {
    struct Case {
        DisplayUnit unit;
        std::string id, key, typed;
        double expected;  // mm, or degrees
    };
    // In inches 5 becomes 5 × 25.4 = 127 mm and 30 becomes 762 mm. A degree sign turns the
    // conversion off even on a length, so "30°" on an edge stores 30. Prefixes such as R and Ø are
    // skipped and a decimal comma is accepted.
    const Case cases[] = {
        {DisplayUnit::mm, "3", "radius", "R5", 5},
        {DisplayUnit::inch, "3", "radius", "R5", 127},
        {DisplayUnit::mm, "3", "diameter", "Ø12,5", 12.5},
        {DisplayUnit::inch, "5", "edge:0", "30", 762},
        {DisplayUnit::inch, "5", "edge:0", "30°", 30},
        {DisplayUnit::mm, "5", "angle:1", "80", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reopening the drawing gives each case the original shapes, since several cases drive the
        // same key.
        fixture.openFile("w.cb", test::dimensionDrawing());
        DisplayUnit::setTestOverride(c.unit);
        ASSERT_TRUE(commands.openDimensionEditor(c.id, c.key, 7.0));
        // Counted after the editor opens, so the one extra step must come from the commit.
        const size_t before = steps();
        commands.commitDimensionEditor(c.typed);
        EXPECT_FALSE(commands.editorOpen());
        EXPECT_FALSE(shownText);
        EXPECT_NEAR(value(c.id, c.key), c.expected, 1e-6);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(fixture.session.history().undoName(), "Wymiar");
        // The placement comes with the value.
        for (const CADDimension& shown : visibleDimensions(project(), c.id))
            if (shown.key == c.key) {
                // The 7.0 given when the editor opened is stored together with the typed value.
                EXPECT_EQ(shown.offset, 7.0);
            }
    }
}

TEST_F(DimensionCommandsTest, TheFieldShowsTheValueOverTheLabel) {
    ASSERT_TRUE(commands.openDimensionEditor("1", "width", std::nullopt));
    ASSERT_TRUE(shownFrame && shownText);
    EXPECT_EQ(*shownText, "40");
    const DimensionLayout layout = *commands.editorLayout(*canvas.dimEditorTarget);
    // The field is 96 × 22 and centred on the label, hence half of each size, 48 and 11, is
    // subtracted.
    EXPECT_DOUBLE_EQ(shownFrame->x, layout.textAt.x - 48);
    EXPECT_DOUBLE_EQ(shownFrame->y, layout.textAt.y - 11);
    EXPECT_DOUBLE_EQ(shownFrame->width, 96);
    EXPECT_DOUBLE_EQ(shownFrame->height, 22);

    // editorText is static and needs no open editor. An angle is shown as it is, while a length
    // passes through the display unit: 10 / 25.4 gives 0,3937008, with seven decimals and a comma.
    CADDimension angle;
    angle.kind = DimensionKind::angle;
    angle.value = 45.5;
    EXPECT_EQ(DimensionCommands::editorText(angle), "45,5");
    CADDimension length;
    length.value = 10;
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    EXPECT_EQ(DimensionCommands::editorText(length), "0,3937008");

    // Esc and unreadable text store nothing and register no step.
    const std::string before = project().data();
    // The project text is compared along with the step count, so a change made without a step
    // would show up too.
    const size_t count = steps();
    commands.closeDimensionEditor();
    EXPECT_FALSE(commands.editorOpen());
    commands.openDimensionEditor("1", "width", std::nullopt);
    commands.commitDimensionEditor("abc");
    EXPECT_EQ(lastAlert(), "Nieprawidłowa liczba: abc");
    EXPECT_EQ(project().data(), before);
    EXPECT_EQ(steps(), count);
    // A dimension the shape does not offer opens nothing.
    EXPECT_FALSE(commands.openDimensionEditor("3", "edge:0", std::nullopt));
    EXPECT_FALSE(commands.editorOpen());
}

// A value committed as the field showed it drives the dimension with the value it had, in inches too,
// where the field's text is rounded (40 mm shows as 1,5748031).
TEST_F(DimensionCommandsTest, AValueLeftAsShownKeepsItsValueInEitherUnit) {
    const std::pair<std::string, std::string> dimensions[] = {{"1", "width"}, {"3", "radius"}, {"5", "edge:0"}};
    for (const auto& [id, key] : dimensions)
        for (const DisplayUnit unit : {DisplayUnit::mm, DisplayUnit::inch}) {
            SCOPED_TRACE(id + " " + key + " " + std::string(unit.rawValue()));
            fixture.openFile("w.cb", test::dimensionDrawing());
            DisplayUnit::setTestOverride(unit);
            // The later comparison is exact on purpose. Reading 1,5748031 back as inches gives
            // about 39.9999987 mm, so text left as shown must not be converted again.
            const double before = value(id, key);
            ASSERT_TRUE(commands.openDimensionEditor(id, key, std::nullopt));
            ASSERT_TRUE(shownText);
            commands.commitDimensionEditor(*shownText);
            EXPECT_EQ(value(id, key), before);
        }
}

TEST_F(DimensionCommandsTest, TwoSelectedObjectsStartACentreDistance) {
    struct Case {
        std::vector<std::string> order;
        std::string carrier, key;
    };
    // The object selected last carries the dimension and the key names the other one. With no
    // order the ids compare as numbers, so 12 carries; compared as text, "12" would come before
    // "3" and the roles would swap.
    const Case cases[] = {
        {{"12", "3"}, "3", "link:12"},
        {{"3", "12"}, "12", "link:3"},
        {{}, "12", "link:3"},  // no usable order: by number, the later carries
    };
    for (const Case& c : cases) {
        canvas.selected = {"3", "12"};
        commands.hooks.selectionOrder = [&] { return c.order; };
        commands.startDimension();
        EXPECT_EQ(canvas.draft.mode, DraftMode::dimension);
        ASSERT_TRUE(canvas.dimPending);
        EXPECT_EQ(canvas.dimPending->id, c.carrier);
        EXPECT_EQ(canvas.dimPending->key, c.key);
    }
}

TEST_F(DimensionCommandsTest, ListEditChangesTheChosenDimension) {
    canvas.selected = {"1"};
    fixture.platform.alerts.entryAnswers = {1};  // the height
    // Both replies are queued before the call, because dimensionSelected goes through the list and
    // the form in one run.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"25"});
    commands.dimensionSelected();
    ASSERT_EQ(fixture.platform.alerts.listsShown.size(), 1u);
    EXPECT_EQ(fixture.platform.alerts.listsShown[0][0], "Szerokość prostokąta: 40");
    EXPECT_EQ(fixture.platform.alerts.shown.back().message, "Wymiar sterujący — #1");
    // The form starts from the chosen entry's current value; 20 is the rectangle's height, which
    // shows that entry 1 was taken rather than the width.
    EXPECT_EQ(fixture.platform.form.shown.back().fields[0].text, "20");
    EXPECT_NEAR(value("1", "height"), 25, 1e-9);
    EXPECT_EQ(fixture.session.history().undoName(), "Zmień wymiar");
    {
        // The list shows its entries in the interface language, as the alert around it.
        const test::LanguageScope english("en");
        fixture.platform.alerts.answers = {1};  // "Anuluj"
        commands.dimensionSelected();
        ASSERT_EQ(fixture.platform.alerts.listsShown.size(), 2u);
        EXPECT_EQ(fixture.platform.alerts.listsShown[1][0], "Rectangle width: 40");
    }

    // Two selected objects give no single shape to list, so the command answers with an alert.
    canvas.selected = {"1", "3"};
    commands.dimensionSelected();
    EXPECT_EQ(lastAlert(), "Zaznacz jeden okrąg lub polilinię do wymiarowania.");
}

TEST_F(DimensionCommandsTest, HidingAndMovingAreStepsOnlyWithSomethingToDo) {
    // Both dimensions are set before the count is taken, so this preparation stays out of the
    // comparisons below.
    fixture.session.mutate("t", [](Project& p) {
        setDimension(p, "1", "width", 40);
        setDimension(p, "1", "height", 20);
    });
    const size_t count = steps();
    // Nothing is selected yet, so there is nothing to hide and no step may appear.
    commands.removeSelectedDimensions();
    EXPECT_EQ(steps(), count);
    commands.moveDimension("1", "width", 12);
    EXPECT_EQ(steps(), count + 1);
    EXPECT_EQ(fixture.session.history().undoName(), "Przesuń wymiar");
    for (const CADDimension& shown : visibleDimensions(project(), "1")) {
        // Moving the width leaves the height without a stored offset.
        EXPECT_EQ(shown.offset, shown.key == "width" ? std::optional<double>(12.0) : std::nullopt) << shown.key;
    }
    canvas.selected = {"1"};
    commands.removeSelectedDimensions();
    EXPECT_TRUE(visibleDimensions(project(), "1").empty());
    // Hiding takes away the shown dimensions but keeps the four horizontal and vertical
    // constraints that the drawing gives this rectangle.
    EXPECT_EQ(constraintMarkers(project(), "1").size(), 4u);
    EXPECT_EQ(fixture.session.history().undoName(), "Ukryj wymiary");
}

}  // namespace
}  // namespace qv
