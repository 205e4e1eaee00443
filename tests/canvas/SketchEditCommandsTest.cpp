// The canvas's sketch edits over a headless session: trim and extend clicks, their preview, the corner a
// fillet rounds and its radius, join and offset with the remembered distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <map>
#include <set>

#include "../app/SessionTestSupport.h"
#include "canvas/CanvasState.h"
#include "canvas/DraftingCommands.h"
#include "canvas/SketchEditCommands.h"
#include "document/DisplayUnit.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "threed/ReliefCache.h"

namespace qv {
namespace {

// Line 1 (0,0)–(100,0) and line 3 (0,3)–(100,3), both crossed at x = 50 by line 2 (50,−50)–(50,50); a
// closed 10 × 10 square 4 at (200, 0) that nothing crosses; line 5 (100,0)–(100,−40) touching line 1's
// end; line 6 (0,−20)–(100,−20) on a hidden layer, crossed by line 2, and a closed triangle 7 beside it.
std::string sketch() {
    // An identity matrix makes the written points the drawing coordinates, so the tests can click
    // on them directly.
    auto line = [](const std::string& id, const std::string& a, const std::string& b) {
        return "<pline id=\"" + id + "\" Closed=\"false\"><mat m=\"Identity\"/><pts><p>" + a + "</p><p>" + b +
               "</p></pts></pline>";
    };
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects>" +
           line("1", "0,0,0", "100,0,0") + line("2", "50,-50,0", "50,50,0") + line("3", "0,3,0", "100,3,0") +
           "<pline id=\"4\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>200,0,0</p><p>210,0,0</p><p>210,10,0</p>"
           "<p>200,10,0</p></pts></pline>" +
           line("5", "100,0,0", "100,-40,0") +
           "</objects></layer><layer name=\"H\" color=\"1,2,3\" visible=\"false\"><objects>" +
           line("6", "0,-20,0", "100,-20,0") +
           "<pline id=\"7\" Closed=\"true\"><mat m=\"Identity\"/><pts><p>0,-60,0</p><p>10,-60,0</p><p>10,-50,0</p>"
           "</pts></pline></objects></layer></layers></CADFile>\n";
}

// Closed rectangle 1 (0,0)–(20,10); open polyline 2 (30,0), (40,0), (40,10); closed triangle 3 with its
// first corner at (24,10), 4 mm right of the rectangle's vertex 2; on a hidden layer, closed triangle 4
// with its first corner at (0,−40).
std::string cornerSketch() {
    auto pline = [](const std::string& id, bool closed, const std::vector<std::string>& points) {
        std::string xml = "<pline id=\"" + id + "\" Closed=\"" + (closed ? "true" : "false") +
                          "\"><mat m=\"Identity\"/><pts>";
        for (const std::string& p : points) xml += "<p>" + p + "</p>";
        return xml + "</pts></pline>";
    };
    // The 4 mm between the rectangle's vertex 2 and the triangle's first corner is 8 view points
    // at scale 2, so both are within reach of a cursor between them.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile Version=\"0.9.8.0\" Name=\"T\">"
           "<layers><layer name=\"L\" color=\"1,2,3\"><objects>" +
           pline("1", true, {"0,0,0", "20,0,0", "20,10,0", "0,10,0"}) +
           pline("2", false, {"30,0,0", "40,0,0", "40,10,0"}) + pline("3", true, {"24,10,0", "30,10,0", "30,16,0"}) +
           "</objects></layer><layer name=\"H\" color=\"1,2,3\" visible=\"false\"><objects>" +
           pline("4", true, {"0,-40,0", "10,-40,0", "10,-30,0"}) + "</objects></layer></layers></CADFile>\n";
}

// Wires the edit commands to a headless session and a canvas they share. A test sets the scale,
// selection or cursor on the canvas, calls a command, then reads the outcome from the project, the
// undo history, the alerts and the settings.
class SketchEditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit is pinned before anything is read or typed, since both the field texts and the
        // parsing of typed lengths depend on it.
        DisplayUnit::setTestOverride(DisplayUnit::mm);
        fixture.openFile("s.cb", sketch());
    }
    // The override is static and outlives the fixture, so it is cleared here even when a test has
    // switched it to inches.
    void TearDown() override { DisplayUnit::setTestOverride(std::nullopt); }

    // The session is asked on each call, so a test that opens a second file gets the project now
    // open. A file must be open, as the pointer is dereferenced unchecked.
    Project& project() { return *fixture.session.project(); }
    std::string lastAlert() { return fixture.alertTexts().empty() ? "" : fixture.alertTexts().back(); }
    // Every object's sampled outline, by id.
    std::map<std::string, std::vector<V>> outlines() {
        // The points are copied out, so a map taken before an edit still holds the old outlines
        // afterwards.
        std::map<std::string, std::vector<V>> out;
        for (const Shape& shape : project().shapes()) out[shape.id()] = shape.sampled();
        return out;
    }
    // The conversion uses the canvas's current scale, so a test has to set the scale before it
    // clicks.
    void clickAt(double x, double y) { edits.sketchEditClick(canvas.screen(V(x, y))); }

    // Members are built in this order and destroyed in reverse: the commands are constructed with
    // the session, canvas and caches, which must therefore be declared first.
    test::SessionFixture fixture;
    CanvasState canvas;
    ReliefCache reliefs;
    DraftingCommands drafting{fixture.session, canvas, reliefs};
    SketchEditCommands edits{fixture.session, canvas, drafting};
};

TEST_F(SketchEditCommandsTest, TrimClickEditsOnlyTheOutlineUnderIt) {
    struct Case {
        const char* what;
        double scale;
        V click;
        bool showHidden;
        std::string edited;  // the one object changed or deleted; empty: nothing happens
    };
    const Case cases[] = {
        {"nearer of two outlines", 2, V(20, 1), false, "1"},
        {"nearer of two outlines, the other", 2, V(20, 2), false, "3"},
        {"a tie goes to the earlier", 2, V(20, 1.5), false, "1"},
        {"8.1 view points off every outline", 2, V(20, -8.1 / 2), false, ""},
        {"8.1 view points off at another zoom", 0.5, V(20, -8.1 / 0.5), false, ""},
        {"a contour without crossings goes whole", 2, V(205, 0), false, "4"},
        {"hidden objects are ignored", 2, V(20, -20), false, ""},
        {"unless hidden objects are shown", 2, V(20, -20), true, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening the file for each row gives an uncut drawing and an empty undo history, on
        // which the check for no undo step relies.
        fixture.openFile("s.cb", sketch());
        canvas.setScale(c.scale);
        canvas.showHidden = c.showHidden;
        edits.startTrim();
        ASSERT_EQ(canvas.draft.mode, DraftMode::trim);
        const auto before = outlines();
        const std::string bytes = project().data();
        clickAt(c.click.x, c.click.y);
        EXPECT_EQ(canvas.draft.mode, DraftMode::trim) << "the tool stays on";
        if (c.edited.empty()) {
            EXPECT_EQ(project().data(), bytes);
            EXPECT_FALSE(fixture.session.history().canUndo());
            continue;
        }
        EXPECT_EQ(fixture.session.history().undoName(), "Utnij");
        const auto after = outlines();
        // Outlines are compared exactly, since an untouched object must sample to the same points;
        // an id that is gone counts as changed too. Only ids present before the click are looked
        // at.
        std::set<std::string> changed;
        for (const auto& [id, outline] : before)
            if (!after.contains(id) || after.at(id) != outline) changed.insert(id);
        EXPECT_EQ(changed, std::set<std::string>{c.edited});
        if (c.edited == "4") EXPECT_FALSE(after.contains("4"));
        else EXPECT_NEAR(after.at(c.edited).front().x, 50, 1e-9) << "the piece up to the crossing went";
    }
}

TEST_F(SketchEditCommandsTest, ExtendRefusesAClosedShapeWithoutAnUndoStepAndStaysOn) {
    edits.startExtend();
    const std::string bytes = project().data();
    // (205, 0) lies on the bottom side of the square, so the click does find an outline and the
    // refusal comes from its being closed.
    clickAt(205, 0);
    EXPECT_EQ(lastAlert(), "Wydłuż działa na otwartych liniach i łukach — #4 jest zamknięty.");
    EXPECT_EQ(project().data(), bytes);
    EXPECT_FALSE(fixture.session.history().canUndo());
    EXPECT_EQ(canvas.draft.mode, DraftMode::extend);
    // Line 3's end nearer the click grows to the square's left side.
    clickAt(95, 3);
    EXPECT_EQ(fixture.session.history().undoName(), "Wydłuż");
    EXPECT_NEAR(project().shape("3")->sampled().back().x, 200, 1e-9);
    EXPECT_NEAR(project().shape("3")->sampled().front().x, 0, 1e-9);
    EXPECT_EQ(canvas.draft.mode, DraftMode::extend);
}

TEST_F(SketchEditCommandsTest, TrimPreviewAndExtendRingFollowTheCursor) {
    auto near = [](ViewPoint a, ViewPoint b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3; };
    // The previews read the last cursor position from the canvas, in view points, so no click is
    // needed to drive them.
    canvas.lastCursor = canvas.screen(V(20, 0.5));
    EXPECT_TRUE(edits.trimPreview().empty()) << "outside the tools";
    EXPECT_FALSE(edits.extendRing());

    edits.startTrim();
    std::vector<ViewPoint> path = edits.trimPreview();
    ASSERT_GE(path.size(), 2u);
    // Either end of the path may come first; the test fixes which piece is shown, from x = 0 to
    // the crossing at 50, but not its direction.
    EXPECT_TRUE(near(path.front(), canvas.screen(V(0, 0))) || near(path.back(), canvas.screen(V(0, 0))));
    EXPECT_TRUE(near(path.front(), canvas.screen(V(50, 0))) || near(path.back(), canvas.screen(V(50, 0))));
    canvas.lastCursor = canvas.screen(V(205, 0.5));
    path = edits.trimPreview();
    // Five points are the four corners plus the first one again, which closes the outline.
    EXPECT_GE(path.size(), 5u) << "the whole square goes";
    canvas.lastCursor = canvas.screen(V(150, 0));
    EXPECT_TRUE(edits.trimPreview().empty()) << "nothing under the cursor";
    EXPECT_FALSE(edits.extendRing());

    edits.startExtend();
    EXPECT_TRUE(edits.trimPreview().empty());
    canvas.lastCursor = canvas.screen(V(20, 0.5));
    ASSERT_TRUE(edits.extendRing());
    EXPECT_TRUE(near(*edits.extendRing(), canvas.screen(V(0, 0))));
    canvas.lastCursor = canvas.screen(V(80, 0.5));
    ASSERT_TRUE(edits.extendRing());
    EXPECT_TRUE(near(*edits.extendRing(), canvas.screen(V(100, 0))));
    canvas.lastCursor = canvas.screen(V(205, 0.5));
    EXPECT_FALSE(edits.extendRing()) << "closed shapes get no ring";
}

TEST_F(SketchEditCommandsTest, FilletCornerIsTheNearestCornerWithinTenViewPoints) {
    fixture.openFile("c.cb", cornerSketch());
    struct Case {
        const char* what;
        double scale;
        V near;           // a drawing point
        double up;        // view points above it
        bool showHidden;  // or else the hidden triangle is selected when the id starts with "sel"
        std::string id;   // empty: no corner
        int index;
    };
    // At scale 2 the cursor at x = 22 is 4 points from both corners, so order decides; at 22.5 it
    // is 5 points from the rectangle and 3 from the triangle, so distance decides. The ends of an
    // open polyline join no two segments and offer nothing to round.
    const Case cases[] = {
        {"9.9 view points off vertex 2", 2, V(20, 10), 9.9, false, "1", 2},
        {"10.1 view points off", 2, V(20, 10), 10.1, false, "", 0},
        {"10.1 view points off at another zoom", 4, V(20, 10), 10.1, false, "", 0},
        {"9.9 view points off at another zoom", 4, V(20, 10), 9.9, false, "1", 2},
        {"a tie goes to the earlier object", 2, V(22, 10), 0, false, "1", 2},
        {"the nearer corner wins", 2, V(22.5, 10), 0, false, "3", 0},
        {"an open polyline's first point is no corner", 2, V(30, 0), 0, false, "", 0},
        {"nor its last", 2, V(40, 10), 0, false, "", 0},
        {"its inner point is", 2, V(40, 0), 0, false, "2", 1},
        {"hidden objects have none", 2, V(0, -40), 0, false, "", 0},
        {"unless hidden objects are shown", 2, V(0, -40), 0, true, "4", 0},
        {"sel: or the hidden object is selected", 2, V(0, -40), 0, false, "4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas.setScale(c.scale);
        canvas.showHidden = c.showHidden;
        // A selection left from an earlier row would make the hidden triangle eligible, so each
        // row starts with none.
        canvas.selected.clear();
        if (std::string_view(c.what).starts_with("sel")) canvas.selected = {"4"};
        ViewPoint at = canvas.screen(c.near);
        // The shift is added after the conversion to the view, so it is the same number of view
        // points at each scale.
        at.y += c.up;
        const std::optional<FilletCorner> corner = edits.filletCorner(at);
        if (c.id.empty()) {
            EXPECT_FALSE(corner);
            continue;
        }
        ASSERT_TRUE(corner);
        EXPECT_EQ(corner->id, c.id);
        EXPECT_EQ(corner->index, c.index);
        const std::vector<V> vertices = project().shape(c.id)->vertices();
        // The result carries the vertex itself, not the cursor position, and its index counts in
        // the shape's own vertices.
        EXPECT_NEAR(corner->world.x, vertices[size_t(c.index)].x, 1e-12);
        EXPECT_NEAR(corner->world.y, vertices[size_t(c.index)].y, 1e-12);
    }
    // The hover ring sits on the corner under the cursor in the fillet tool only.
    canvas.setScale(2);
    canvas.lastCursor = canvas.screen(V(20.5, 10));
    EXPECT_FALSE(edits.filletHover());
    edits.startFillet();
    ASSERT_EQ(canvas.draft.mode, DraftMode::fillet);
    ASSERT_TRUE(edits.filletHover());
    // Exact equality holds because both sides convert the same vertex with the same camera.
    EXPECT_EQ(*edits.filletHover(), canvas.screen(V(20, 10)));
}

TEST_F(SketchEditCommandsTest, FilletFieldProposesTheLastRadiusAndCommitsOneStep) {
    struct TextCase {
        std::optional<double> stored;
        DisplayUnit unit;
        std::string text;
    };
    // The stored radius is in millimetres whatever the unit shown. A missing, zero or negative
    // value falls back to 2; 1.23456 is rounded to four decimals, and 2 mm divided by 25.4 shows
    // as 0,07874 inches.
    const TextCase texts[] = {
        {std::nullopt, DisplayUnit::mm, "2"}, {-1.0, DisplayUnit::mm, "2"},   {0.0, DisplayUnit::mm, "2"},
        {2.5, DisplayUnit::mm, "2,5"},        {1.23456, DisplayUnit::mm, "1,2346"}, {2.0, DisplayUnit::inch, "0,07874"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.text);
        DisplayUnit::setTestOverride(c.unit);
        if (c.stored) fixture.settings.setValue("sketch.filletRadius", *c.stored);
        else fixture.settings.remove("sketch.filletRadius");
        EXPECT_EQ(edits.filletFieldText(), c.text);
    }
    DisplayUnit::setTestOverride(DisplayUnit::mm);
    // The loop leaves a radius behind; it is removed so that the check after the refused commits
    // can show that none of them stored one.
    fixture.settings.remove("sketch.filletRadius");

    fixture.openFile("c.cb", cornerSketch());
    edits.startFillet();
    // The target names the shape and, after "fillet:", the vertex index; here that is the corner
    // (20, 10).
    const DimensionEditorTarget corner2{"1", "fillet:2", std::nullopt};
    // Another target, or a text that is no length, changes nothing.
    std::string bytes = project().data();
    EXPECT_FALSE(edits.commitFillet(DimensionEditorTarget{"1", "arc:2", std::nullopt}, "3"));
    // The index must be the whole rest of the text: the trailing x makes this target invalid
    // instead of being read as 2.
    EXPECT_FALSE(edits.commitFillet(DimensionEditorTarget{"1", "fillet:2x", std::nullopt}, "3"));
    EXPECT_FALSE(edits.commitFillet(corner2, "R abc"));
    // The leading R is taken off before parsing, so the alert quotes just the remaining text.
    EXPECT_EQ(lastAlert(), "Nieprawidłowa liczba: abc");
    EXPECT_EQ(project().data(), bytes);
    EXPECT_FALSE(fixture.settings.number("sketch.filletRadius"));

    // Too large for the corner: refused with the largest radius, the document as it was, the tool on.
    canvas.snapResult = SnapResult{V(20, 10), SnapKind::endpoint, "Wierzchołek", std::string("1")};
    // At a right angle the arc begins one radius away from the corner on each side, so the shorter
    // side, 10 mm, is the limit that the alert names.
    EXPECT_FALSE(edits.commitFillet(corner2, "12"));
    EXPECT_TRUE(canvas.snapResult) << "the corner is still there";
    EXPECT_EQ(lastAlert(), "Promień za duży dla tego narożnika. Największy możliwy: R10.");
    EXPECT_EQ(project().data(), bytes);
    EXPECT_FALSE(fixture.session.history().canUndo());
    EXPECT_EQ(canvas.draft.mode, DraftMode::fillet);

    EXPECT_TRUE(edits.commitFillet(corner2, "R 2,5"));
    EXPECT_EQ(fixture.session.history().undoName(), "Zaokrąglenie R2,5");
    EXPECT_FALSE(canvas.snapResult) << "the snap marked the corner that is gone";
    EXPECT_EQ(fixture.settings.number("sketch.filletRadius"), 2.5);
    EXPECT_EQ(edits.filletFieldText(), "2,5");
    EXPECT_EQ(canvas.draft.mode, DraftMode::fillet);
    const std::vector<V> vertices = project().shape("1")->vertices();
    // The corner gives way to the two ends of the arc, (20, 7.5) and (17.5, 10), so four vertices
    // become five.
    ASSERT_EQ(vertices.size(), 5u);
    EXPECT_NEAR(vertices[2].y, 7.5, 1e-12);
    EXPECT_NEAR(vertices[3].x, 17.5, 1e-12);

    // In inches the typed radius is inches, and the step is named in millimetres.
    DisplayUnit::setTestOverride(DisplayUnit::inch);
    // Vertex 0 keeps its index, because the earlier fillet added its extra vertex further along.
    // The typed 0,1 inch is 2.54 mm.
    EXPECT_TRUE(edits.commitFillet(DimensionEditorTarget{"1", "fillet:0", std::nullopt}, "0,1"));
    EXPECT_EQ(fixture.session.history().undoName(), "Zaokrąglenie R2,54");
    EXPECT_NEAR(*fixture.settings.number("sketch.filletRadius"), 2.54, 1e-12);
    // A radius left as the field showed it in inches (2 mm as 0,07874) rounds with exactly 2 mm.
    fixture.openFile("c.cb", cornerSketch());
    edits.startFillet();
    fixture.settings.setValue("sketch.filletRadius", 2.0);
    const std::string shown = edits.filletFieldText();
    EXPECT_EQ(shown, "0,07874");
    // Parsed as typed, 0,07874 inches would be 1.999996 mm. The commit has to recognise the
    // unchanged text and use the stored radius, or the value would drift each time the field is
    // confirmed.
    EXPECT_TRUE(edits.commitFillet(corner2, "R " + shown));
    EXPECT_EQ(fixture.session.history().undoName(), "Zaokrąglenie R2");
    EXPECT_EQ(fixture.settings.number("sketch.filletRadius"), 2.0);
}

TEST_F(SketchEditCommandsTest, JoinSelectsTheJoinedShapeOrRefusesOne) {
    canvas.selected = {"1"};
    const std::string bytes = project().data();
    edits.joinSelection();
    EXPECT_EQ(lastAlert(), "Zaznacz co najmniej dwa otwarte obiekty do połączenia.");
    EXPECT_EQ(project().data(), bytes);
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"1"}));

    canvas.selected = {"5", "1"};
    edits.joinSelection();
    EXPECT_EQ(fixture.session.history().undoName(), "Połącz");
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"1"}));
    EXPECT_FALSE(project().shape("5"));
    // Two points from each line make three, as the shared end is kept once.
    EXPECT_EQ(project().shape("1")->sampled().size(), 3u);
}

TEST_F(SketchEditCommandsTest, OffsetAsksForTheDistanceAndRemembersIt) {
    edits.offsetSelection();
    EXPECT_EQ(lastAlert(), "Zaznacz zamknięte kontury lub okręgi do odsunięcia.");
    // With nothing to offset the alert comes first and the form is not opened at all.
    EXPECT_TRUE(fixture.platform.form.log.empty());

    canvas.selected = {"4"};
    // The answer is queued before the call, because the form takes it from there while
    // offsetSelection is running.
    fixture.platform.form.answers.push_back(std::vector<std::string>{"1,5"});
    edits.offsetSelection();
    ASSERT_EQ(fixture.platform.form.log.size(), 1u);
    // The trailing space in the searched text keeps a proposal such as 2,5 from passing as 2.
    EXPECT_NE(fixture.platform.form.log[0].find("Odsunięcie [mm]=2 "), std::string::npos) << "2 before any answer";
    EXPECT_EQ(fixture.session.history().undoName(), "Odsunięcie");
    EXPECT_EQ(fixture.settings.number("sketch.offset"), 1.5);
    ASSERT_EQ(canvas.selected.size(), 1u);
    const Shape* made = project().shape(*canvas.selected.begin());
    ASSERT_TRUE(made);
    EXPECT_NE(made->id(), "4");
    EXPECT_TRUE(made->closed());
    // The square reaches from x = 200 to 210, so moving it outwards by 1.5 gives 198.5 and 211.5.
    double left = 1e9, right = -1e9;
    for (const V& p : made->sampled()) left = std::min(left, p.x), right = std::max(right, p.x);
    EXPECT_NEAR(left, 198.5, 1e-6);
    EXPECT_NEAR(right, 211.5, 1e-6);

    // A square with an open line adds nothing; the typed distance is proposed again all the same.
    canvas.selected = {"4", "1"};
    // The bytes are taken after the first offset, so they already contain its new contour and show
    // only what the second call does.
    const std::string bytes = project().data();
    fixture.platform.form.answers.push_back(std::vector<std::string>{"1,5"});
    edits.offsetSelection();
    EXPECT_NE(fixture.platform.form.log.back().find("Odsunięcie [mm]=1,5 "), std::string::npos);
    EXPECT_EQ(project().data(), bytes);
    // Nothing was made that could be selected, so the user's own selection has to survive.
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"1", "4"}));
}

TEST_F(SketchEditCommandsTest, ShadingTakesClosedShownContoursOnly) {
    // The square is the one closed contour shown; the hidden triangle counts once hidden ones are shown.
    std::vector<std::vector<ViewPoint>> loops = edits.shadingLoops();
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_GE(loops[0].size(), 4u);
    for (const V& corner : {V(200, 0), V(210, 0), V(210, 10), V(200, 10)}) {
        const ViewPoint at = canvas.screen(corner);
        // Each corner is searched for anywhere in the loop, so neither its starting point nor its
        // direction is fixed.
        EXPECT_TRUE(std::any_of(loops[0].begin(), loops[0].end(),
                                [&](ViewPoint p) { return std::hypot(p.x - at.x, p.y - at.y) < 1e-3; }));
    }
    canvas.showHidden = true;
    EXPECT_EQ(edits.shadingLoops().size(), 2u);
}

}  // namespace
}  // namespace qv
