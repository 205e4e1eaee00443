// The canvas's pointer, scroll and key handlers over plain state: rubber band, vertex grabbing, drafting
// clicks, the measured distance, dimension drags, middle button, wheel, touchpad and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas/CanvasInput.h"
#include "canvas/CanvasMenu.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "document/Xml.h"

namespace qv {
namespace {

using Ids = std::set<std::string, std::less<>>;

// The calls the handlers make, in order, as text; and the work they post, run on demand.
struct Recorder {
    // The constructor fills the calls that several tests compare; tests about dimensions,
    // navigation controls and live typing assign further ones on this member before they send
    // events.
    CanvasCalls calls;
    std::vector<std::string> log;
    // Work handed to post waits here until runPosted, so a test can tell what a handler does
    // during the event from what it puts off until afterwards.
    std::vector<std::function<void()>> posted;
    std::set<std::string, std::less<>> commands = {"startRectangle", "startCircle", "startSelect", "cancelDraft",
                                                   "finishDraft", "deleteSelection"};

    // The lambdas capture this, so a Recorder must stay where it was built: a copy's calls would
    // still write to the log of the original.
    Recorder() {
        calls.fit = [this] { log.push_back("fit"); };
        calls.goHome = [this] { log.push_back("home"); };
        calls.post = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        calls.command = [this](std::string_view name) {
            // An unknown name is refused before anything is logged, so the log holds only commands
            // that were carried out.
            if (!commands.count(name)) return false;
            log.push_back(std::string(name));
            return true;
        };
        // Selecting is only written down and state.selected stays as it was, so a test that needs
        // a selection sets it directly. The trailing " +" marks a press that extends.
        calls.selectShape = [this](const std::string& id, bool extending) {
            log.push_back("selectShape " + id + (extending ? " +" : ""));
        };
        calls.selectShapes = [this](const Ids& ids, bool extending) {
            // The ids are appended in the set's sorted order. An empty set leaves the bare word
            // "selectShapes", which is the entry for emptying the selection.
            std::string text = "selectShapes";
            for (const std::string& id : ids) text += " " + id;
            log.push_back(text + (extending ? " +" : ""));
        };
        calls.commitDraft = [this](const DraftCommand& command) {
            if (const auto* p = command.as<DraftCommand::Polyline>())
                log.push_back("commitDraft polyline " + std::to_string(p->points.size()) + (p->closed ? " closed" : ""));
            else log.push_back("commitDraft");
        };
        calls.updateDraftUI = [this] { log.push_back("updateDraftUI"); };
        calls.focusTypedIfNeeded = [this] { log.push_back("focusTyped"); };
        calls.showError = [this](const std::string& message) { log.push_back("error " + message); };
        calls.commitVertex = [this](const VertexHandle& handle, const V& point) {
            log.push_back("commitVertex " + handle.shapeID + " " + std::to_string(handle.index) + " " +
                          std::to_string(point.x) + "," + std::to_string(point.y));
        };
        calls.nudgeSelection = [this](double dx, double dy) {
            log.push_back("nudge " + std::to_string(dx) + "," + std::to_string(dy));
        };
        // The second id is optional and is written as "-" when the measurement did not start on an
        // object. std::to_string gives six decimals, which the expected texts repeat.
        calls.setMeasuredDistance = [this](const DraftMeasurement& m, const std::string& moving,
                                           const std::optional<std::string>& fixed) {
            log.push_back("measured " + std::to_string(m.distance()) + " " + moving + " " + fixed.value_or("-"));
        };
    }
    bool has(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
    void runPosted() {
        // The list is moved out and cleared before it runs, so work that posts more work adds to a
        // fresh list instead of growing the one being looped over. The added work waits for the
        // next call.
        auto work = std::move(posted);
        posted.clear();
        for (auto& w : work) w();
    }
};

// A drawing with a square 0..20 and a far square 100..120, the canvas at scale 2 and origin (60, 60).
struct Input : ::testing::Test {
    Project project = Project::blank();
    // The ids come from the project, and members are initialised in the order of declaration, so
    // project must stay above both squares and above doc, which keeps its address.
    std::string square = project.addRect(V(0, 0), 20, 20);
    std::string far = project.addRect(V(100, 100), 20, 20);
    CanvasState state;
    Recorder rec;
    CanvasDocument doc{&project, 1};

    // Turns drawing coordinates into view points through the camera as it is at the moment of the
    // call. At scale 2, one millimetre is two points, so a test that moves the camera gets
    // different points for the same arguments afterwards.
    ViewPoint at(double x, double y) { return state.screen(V(x, y)); }
    PointerEvent ev(ViewPoint p, Modifiers m = {}, int clicks = 1) { return PointerEvent{p, m, clicks}; }
    void down(ViewPoint p, Modifiers m = {}, int clicks = 1) { CanvasInput::mouseDown(state, rec.calls, doc, ev(p, m, clicks)); }
    void drag(ViewPoint p, Modifiers m = {}) { CanvasInput::mouseDragged(state, rec.calls, doc, ev(p, m)); }
    void up(ViewPoint p, Modifiers m = {}) { CanvasInput::mouseUp(state, rec.calls, doc, ev(p, m)); }
    bool key(CanvasKey k, Modifiers m = {}, char letter = 0) {
        return CanvasInput::keyDown(state, rec.calls, KeyEvent{k, letter, m});
    }
};

// The flags are given by position, in the order Shift, Control, Option, Command, as the four
// constants show; reordering the fields of Modifiers would silently swap their meaning.
const Modifiers kShift{true, false, false, false};
const Modifiers kControl{false, true, false, false};
const Modifiers kOption{false, false, true, false};
const Modifiers kCommand{false, false, false, true};

// The limit is strict and applies to each axis by itself: (3, 3) is about 4.24 points away along
// the diagonal and still does not count, while (3.5, 0) does with no height at all.
TEST(RubberBand, AppliesOnlyBeyondThreePoints) {
    const struct {
        ViewPoint end;
        bool applies;
    } cases[] = {{{3, 3}, false}, {{-3, 3}, false}, {{3.5, 0}, true}, {{0, -3.5}, true}, {{0, 0}, false}};
    for (const auto& c : cases) EXPECT_EQ(CanvasInput::bandApplies({0, 0}, c.end), c.applies) << c.end.x << "," << c.end.y;
}

// The cases separate clipping from simpler checks: the first segment has both ends outside and
// still meets the band, and the last one lies inside without crossing any side. The horizontal and
// vertical ones have no extent along one axis, where a clipper must not divide by zero.
TEST(RubberBand, SegmentClippingAgainstTheBand) {
    const struct {
        ViewPoint a, b;
        bool meets;
    } cases[] = {
        {{-5, 5}, {15, 5}, true},    // straight through
        {{-5, -5}, {-1, 20}, false}, // beside it
        {{-5, 5}, {-1, 5}, false},   // horizontal, stops short
        {{5, -5}, {5, 15}, true},    // vertical, crossing
        {{12, -5}, {12, 15}, false}, // vertical, outside the x range: parallel and rejected
        {{-5, 12}, {5, 22}, false},  // passes the corner outside
        {{2, 2}, {3, 3}, true},      // wholly inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanvasInput::segmentMeetsRect(c.a, c.b, 0, 0, 10, 10), c.meets) << c.a.x << "," << c.a.y;
}

TEST_F(Input, BandToTheRightTakesWholeShapesToTheLeftAlsoCrossingOnes) {
    // A band over the first square and half of nothing else; the far square lies beyond it.
    const ViewPoint lo = at(-5, -5), hi = at(25, 25), mid = at(10, 30);
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, lo, hi), (Ids{square}));
    // The band spans x from -5 to 10, so it holds only the left half of the square. Drawn left to
    // right, that is not enough to take it.
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(-5, 10), mid), Ids{}) << "rightward only whole shapes";
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(60, 60), at(40, 40)), Ids{}) << "leftward, outside both";
    // The same kind of partial cover, drawn from x = 15 back to x = -5, takes the square because
    // its side at x = 0 runs through the band. The direction from start to end decides the rule,
    // so the two points must not be sorted before the call.
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(15, 25), at(-5, 10)), (Ids{square})) << "leftward, crossing";
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(15, 15), at(5, 5)), Ids{})
        << "a leftward band inside the square touches none of its sides";
}

TEST_F(Input, HiddenShapesAreHitWhenSelectedButNeverBanded) {
    setAttr(project.shape(square)->layer(), "visible", "false");
    project.reload();
    // Being selected does not let a shape on a hidden layer into a band; the same band takes it
    // once showHidden is set.
    state.selected = {square};
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(-5, -5), at(25, 25)), Ids{});
    state.showHidden = true;
    EXPECT_EQ(CanvasInput::bandSelection(state, doc, at(-5, -5), at(25, 25)), (Ids{square}));
}

TEST_F(Input, SelectToolPressReleaseAndBand) {
    // A press and release on empty space empties the selection and applies no band.
    down(at(50, 50));
    up(at(50, 50));
    // One entry for the pair: the press empties the selection, and the release finds a band of no
    // size and adds nothing.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShapes"}));
    rec.log.clear();
    down(at(50, 50), kShift);
    up(at(50, 50), kShift);
    down(at(50, 50), kCommand);
    up(at(50, 50), kCommand);
    EXPECT_TRUE(rec.log.empty()) << "Shift or Ctrl keep the selection";

    // A band exactly 3 points wide and high is not applied, one 3.5 points wide is.
    const ViewPoint p = at(50, 50);
    down(p);
    drag({p.x + 3, p.y + 3});
    // The press on empty space has already logged its own "selectShapes", so the log is cleared
    // here to leave only what the release does.
    rec.log.clear();
    up({p.x + 3, p.y + 3});
    EXPECT_TRUE(rec.log.empty());
    down(p);
    drag({p.x + 3.5, p.y});
    rec.log.clear();
    up({p.x + 3.5, p.y});
    // The applied band covers no shape, so the entry names no ids, but it does show that a width
    // of 3.5 points was enough without any height.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShapes"}));
    // The release drops both ends of the band, so no later event can continue it.
    EXPECT_FALSE(state.selectionStart || state.selectionEnd);

    // A press on an outline selects it; Shift extends.
    rec.log.clear();
    // Half a millimetre is one point from the side and the nearest corner is about 20 points away,
    // so this is a hit on the outline and not on a vertex.
    down(at(10, 0.5));
    down(at(10, 0.5), kShift);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShape " + square, "selectShape " + square + " +"}));
}

TEST_F(Input, VertexEightPointsAwayIsGrabbedOutlineEightAwayIsNotHit) {
    state.selected = {square};
    // The corner (20, 20) is at (100, 100); the press 8 points to its right.
    const ViewPoint corner = at(20, 20);
    // Eight points are 4 mm at this scale. The vertex limit includes its end value, unlike the
    // outline limit tried further down.
    const ViewPoint eight{corner.x + 8, corner.y};
    down(eight);
    ASSERT_TRUE(state.dragHandle);
    EXPECT_EQ(state.dragHandle->shapeID, square);
    // The drag starts from the vertex itself and not from the pointer 4 mm beside it, so the
    // corner does not jump when it is grabbed.
    EXPECT_EQ(state.dragPoint, V(20, 20));
    EXPECT_FALSE(state.selectionStart);
    up(eight);
    EXPECT_TRUE(std::none_of(rec.log.begin(), rec.log.end(), [](const std::string& s) { return s.starts_with("commitVertex"); }))
        << "released where it started";

    // The far square is not selected: its outline 8 points away is not hit, 7.9 is.
    rec.log.clear();
    // The middle of a side, 20 points from either corner, so only the distance to the outline
    // counts.
    const ViewPoint edge = at(110, 100);
    down({edge.x, edge.y - 8});
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShapes"}));
    rec.log.clear();
    down({edge.x, edge.y - 7.9});
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShape " + far}));
}

// The corner is both a vertex of a selected shape and a point of its outline. With Shift the
// vertex is left alone and the press goes to selectShape as an extending one.
TEST_F(Input, ExtendingPressOnASelectedVertexTogglesInsteadOfGrabbing) {
    state.selected = {square};
    down(at(20, 20), kShift);
    EXPECT_FALSE(state.dragHandle);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"selectShape " + square + " +"}));
}

TEST_F(Input, DraggedVertexCommitsItsLastGoodPoint) {
    state.selected = {square};
    state.gridStep = 1;
    down(at(20, 20));
    drag(at(25.2, 24.9));
    ASSERT_TRUE(state.dragPreview);
    // With a step of 1, (25.2, 24.9) goes to the node (25, 25). That snapped point, not the raw
    // pointer position, is what the release commits below.
    EXPECT_EQ(state.dragPoint, V(25, 25)) << "snapped to the grid";
    up(at(25.2, 24.9));
    // Handle, preview and point are cleared together on release, so a later drag event cannot move
    // the vertex again.
    EXPECT_FALSE(state.dragHandle || state.dragPreview || state.dragPoint);
    ASSERT_FALSE(rec.log.empty());
    // Only the first 13 characters, the word and its space, and the coordinates are compared; the
    // index of the corner within the square is left open.
    EXPECT_EQ(rec.log.back().substr(0, 13), "commitVertex ");
    EXPECT_NE(rec.log.back().find("25.000000,25.000000"), std::string::npos);
}

TEST_F(Input, PolylineClosesWithinEightPointsAndWithOptionOnlyOnItsStart) {
    // Both kinds of snapping are off, so the clicks keep the coordinates given and the closing
    // distance alone decides the outcome.
    state.gridSnap = false;
    state.pointSnap = false;
    state.draft.begin(DraftMode::polyline);
    for (const V& p : {V(0, 40), V(40, 40), V(40, 80)}) down(at(p.x, p.y));
    // 3 mm from the start is 6 points: closes.
    down(at(3, 40));
    // The closing click adds no point of its own: the three anchors are committed and marked
    // closed.
    EXPECT_TRUE(rec.has("commitDraft polyline 3 closed"));
    rec.log.clear();
    state.draft.begin(DraftMode::polyline);
    for (const V& p : {V(0, 40), V(40, 40), V(40, 80)}) down(at(p.x, p.y));
    down(at(3, 40), kOption);
    EXPECT_FALSE(rec.has("commitDraft polyline 3 closed"));
    // With Option held, the click 6 points from the start is an ordinary one and becomes the
    // fourth anchor.
    EXPECT_EQ(state.draft.anchors.size(), 4u);
}

TEST_F(Input, RefusedDraftingClickShowsTheErrorButStillFocusesTheTypedField) {
    state.draft.begin(DraftMode::rectangle);
    down(at(50, 50));
    rec.log.clear();
    down(at(50.1, 50.1));  // the same grid node
    // The refused click logs no updateDraftUI, yet the focus call still comes last, as it does
    // after an accepted click.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"error Prostokąt wymaga niezerowej szerokości i wysokości.",
                                                 "focusTyped"}));
    rec.log.clear();
    // The refusal keeps the first corner: this single click completes a rectangle from (50, 50) to
    // (70, 60), 20 by 10.
    down(at(70, 60));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"commitDraft", "updateDraftUI", "focusTyped"}));
}

TEST_F(Input, MeasureFromOneObjectToAnotherOffersTheirDistanceAfterTheEvent) {
    // Without the grid the clicks stay on the given points, so the distances are exact: from (20,
    // 20) to (100, 100) it is 80 times the square root of 2, or 113.137085.
    state.gridSnap = false;
    const struct {
        const char* name;
        V from, to;
        std::string expected;  // "" for no call
    } cases[] = {
        {"A to B", V(20, 20), V(100, 100), "measured 113.137085 " + far + " " + square},
        {"nothing to B", V(50, 50), V(100, 100), "measured 70.710678 " + far + " -"},
        {"A to A", V(0, 0), V(20, 20), ""},
        {"A to nothing", V(20, 20), V(60, 60), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rec.log.clear();
        state.draft.begin(DraftMode::measure);
        down(at(c.from.x, c.from.y));
        down(at(c.to.x, c.to.y));
        EXPECT_FALSE(std::any_of(rec.log.begin(), rec.log.end(), [](auto& s) { return s.starts_with("measured"); }))
            << "not during the press";
        rec.runPosted();
        if (c.expected.empty())
            EXPECT_FALSE(std::any_of(rec.log.begin(), rec.log.end(), [](auto& s) { return s.starts_with("measured"); }));
        else EXPECT_TRUE(rec.has(c.expected));
    }
}

TEST_F(Input, DimensionsAreGrabbedInEveryToolAndTheEditorIsCommittedFirst) {
    bool editorOpen = false;
    rec.calls.dimensionEditorOpen = [&] { return editorOpen; };
    rec.calls.commitDimensionEditor = [&] { rec.log.push_back("commitEditor"); };
    rec.calls.dimensionAt = [&](ViewPoint p) -> std::optional<DimensionTarget> {
        // A single dimension of the square, hit within 5 points of (300, 300), with a present
        // offset of 4.
        if (std::hypot(p.x - 300, p.y - 300) < 5) return DimensionTarget{square, "w", 4};
        return std::nullopt;
    };
    rec.calls.openDimensionEditor = [&](const std::string& id, const std::string& key, std::optional<double> offset) {
        rec.log.push_back("openEditor " + id + " " + key + (offset ? " offset" : ""));
    };
    rec.calls.dimensionOffset = [&](const std::string&, const std::string&, const V& cursor) -> std::optional<double> {
        // The new offset is simply the cursor's y in the drawing, so the value expected after a
        // drag can be worked out from the release point.
        return cursor.y;
    };
    rec.calls.moveDimension = [&](const std::string& id, const std::string& key, double offset) {
        rec.log.push_back("moveDimension " + id + " " + key + " " + std::to_string(offset));
    };
    for (DraftMode mode : {DraftMode::select, DraftMode::rectangle}) {
        state.draft.begin(mode);
        rec.log.clear();
        down({300, 300});
        ASSERT_TRUE(state.dimDrag);
        EXPECT_EQ(state.dimDrag->offset, 4);
        // Three points down is still within the limit, so the press counts as unmoved and the
        // release writes no new offset.
        drag({300, 303});  // not beyond 3 points
        EXPECT_FALSE(state.dimDrag->moved);
        up({300, 303});
        EXPECT_TRUE(rec.log.empty()) << "an unmoved dimension is not moved";
        down({300, 300});
        drag({300, 310});
        up({300, 310});
        // The single entry shows that the offset is committed once, on release, and not on each
        // drag event.
        EXPECT_EQ(rec.log, (std::vector<std::string>{"moveDimension " + square + " w " +
                                                     std::to_string(state.world({300, 310}).y)}));
    }
    rec.log.clear();
    // A second click in the same place opens the editor instead of starting a drag, and passes no
    // offset.
    down({300, 300}, {}, 2);
    EXPECT_FALSE(state.dimDrag);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"openEditor " + square + " w"}));
    rec.log.clear();
    editorOpen = true;
    state.draft.begin(DraftMode::select);
    down(at(50, 50));
    // The same press with no editor open would log "selectShapes"; here it is used up by
    // committing the editor.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"commitEditor"})) << "the press does nothing else";
    // A pending dimension leaves presses to the dimension tool.
    editorOpen = false;
    state.dimPending = DimensionPending{square, "w", std::nullopt, 0, false};
    down({300, 300});
    EXPECT_FALSE(state.dimDrag);
}

TEST_F(Input, NavigationToolDragsInsteadOfSelecting) {
    rec.calls.navigationClick = [](ViewPoint p) { return p.y < 30; };
    state.navTool = NavTool::pan;
    down({100, 100});
    EXPECT_EQ(state.navStart, (ViewPoint{100, 100}));
    ASSERT_TRUE(state.orbitPivot);
    drag({110, 95});
    // The origin follows the pointer one to one: 10 right and 5 up take (60, 60) to (70, 55).
    EXPECT_EQ(state.camera.origin, (ViewPoint{70, 55}));
    up({110, 95});
    EXPECT_FALSE(state.navStart || state.navLast);
    EXPECT_TRUE(rec.log.empty()) << "nothing selected";
    state.navTool = NavTool::none;
    down({100, 10});
    EXPECT_FALSE(state.selectionStart) << "the controls took the press";
}

TEST_F(Input, MiddleButtonFitsPansAndOrbits) {
    // The recorder's fit moves no camera, so the origin is still (60, 60) when the pan below
    // starts.
    EXPECT_TRUE(CanvasInput::middleDown(state, rec.calls, ev({100, 100}, {}, 2)));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"fit"}));
    CanvasInput::middleDown(state, rec.calls, ev({100, 100}));
    CanvasInput::middleDragged(state, ev({100, 110}));
    EXPECT_EQ(state.camera.origin, (ViewPoint{60, 70}));
    // The modifier is read from each drag event, so pressing Shift in the middle of a drag turns
    // panning into orbiting. Each step counts from the previous event: 10 points at 0.008 each
    // give 0.08.
    CanvasInput::middleDragged(state, ev({100, 120}, kShift));
    EXPECT_NEAR(state.camera.pitch, -0.08, 1e-12) << "dy = -10";
    CanvasInput::middleUp(state);
    // After the release a drag event is not taken, which the false result reports.
    EXPECT_FALSE(CanvasInput::middleDragged(state, ev({100, 200})));
}

TEST_F(Input, WheelZoomsAndTouchpadPansOrbitsAndIgnoresOrbitMomentum) {
    ScrollEvent wheel;
    wheel.point = {200, 200};
    wheel.deltaY = 1;
    CanvasInput::scrollWheel(state, wheel, false);
    // One notch multiplies the scale by exp(0.08); the reversed notch multiplies it by exp(-0.08),
    // so the pair returns exactly to 2.
    EXPECT_NEAR(state.camera.scale, 2 * std::exp(0.08), 1e-12);
    CanvasInput::scrollWheel(state, wheel, true);
    EXPECT_NEAR(state.camera.scale, 2, 1e-12) << "reversed, the same notch divides";

    ScrollEvent pad;
    pad.precise = true;
    pad.point = at(10, 10);
    pad.deltaX = 4;
    pad.deltaY = -2;
    pad.began = true;
    pad.modifiers = kShift;
    CanvasInput::scrollWheel(state, pad, false);
    EXPECT_TRUE(state.gestureOrbit);
    EXPECT_TRUE(state.gesturePivot);
    // A horizontal delta of 4 at 0.008 per point, the same rate as the middle button's orbit.
    EXPECT_NEAR(state.camera.yaw, 0.032, 1e-12);
    const ViewportCamera afterOrbit = state.camera;
    ScrollEvent momentum = pad;
    momentum.began = false;
    momentum.momentum = true;
    // Shift is taken away here, yet the event still does not pan: momentum follows the remembered
    // gestureOrbit and not the keys held now.
    momentum.modifiers = {};
    EXPECT_FALSE(CanvasInput::scrollWheel(state, momentum, false));
    EXPECT_EQ(state.camera.origin, afterOrbit.origin);
    EXPECT_EQ(state.camera.yaw, afterOrbit.yaw);

    ScrollEvent plain = pad;
    plain.modifiers = {};
    plain.began = false;
    CanvasInput::scrollWheel(state, plain, false);
    EXPECT_FALSE(state.gestureOrbit);
    // Read after the plain scroll has panned, so the comparison below measures the momentum event
    // alone.
    const ViewPoint before = state.camera.origin;
    CanvasInput::scrollWheel(state, momentum, false);
    EXPECT_EQ(state.camera.origin, (ViewPoint{before.x + 4, before.y - 2})) << "momentum after a pan keeps panning";
    // The copy still carries the deltas 4 and -2, so the unchanged origin shows that an ending
    // event's deltas are ignored.
    ScrollEvent end = plain;
    end.ended = true;
    CanvasInput::scrollWheel(state, end, false);
    EXPECT_FALSE(state.gesturePivot);
    EXPECT_EQ(state.camera.origin, (ViewPoint{before.x + 4, before.y - 2})) << "the end moves nothing";
}

TEST_F(Input, PinchZoomsAboutThePointerWithAFloor) {
    const ViewPoint p{150, 120};
    const V under = state.world(p);
    CanvasInput::magnify(state, p, -0.95);
    // The factor is 1 + the amount: 1 - 0.95 = 0.05, and 2 × 0.05 = 0.1.
    EXPECT_NEAR(state.camera.scale, 0.1, 1e-12);
    CanvasInput::magnify(state, p, -3);
    // Here 1 - 3 would be negative and mirror the drawing, so the factor is held at 0.05: 0.1 ×
    // 0.05 = 0.005. The floor limits each step, not the scale, which can go on shrinking.
    EXPECT_NEAR(state.camera.scale, 0.005, 1e-12);
    EXPECT_NEAR(state.world(p).x, under.x, 1e-9);
}

TEST_F(Input, ArrowsNudgeTheSelectionShiftTimesTen) {
    state.moveStep = 0.5;
    EXPECT_FALSE(key(CanvasKey::left)) << "no selection: passed on";
    state.selected = {square};
    EXPECT_TRUE(key(CanvasKey::left));
    EXPECT_TRUE(key(CanvasKey::up, kShift));
    for (Modifiers m : {kOption, kControl, kCommand}) EXPECT_FALSE(key(CanvasKey::right, m));
    // Shift multiplies the step, 0.5 × 10 = 5. The refused presses leave no entry.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"nudge -0.500000,0.000000", "nudge 0.000000,5.000000"}));
}

TEST_F(Input, EscapeDropsThePendingDimensionThenTheNavigationToolThenTheDraftingTool) {
    state.dimPending = DimensionPending{square, "w", std::nullopt, 0, false};
    state.navTool = NavTool::orbit;
    // Each press undoes one layer only, so the navigation tool is still active after the first
    // one.
    EXPECT_TRUE(key(CanvasKey::escape));
    EXPECT_FALSE(state.dimPending);
    EXPECT_EQ(state.navTool, NavTool::orbit);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_TRUE(key(CanvasKey::escape));
    EXPECT_EQ(state.navTool, NavTool::none);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_TRUE(key(CanvasKey::escape));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"cancelDraft"}));
    rec.commands.erase("cancelDraft");
    EXPECT_FALSE(key(CanvasKey::escape)) << "without the command the key is passed on";
}

TEST_F(Input, ToolLettersFitHomeEnterAndDelete) {
    EXPECT_TRUE(key(CanvasKey::other, {}, 'r'));
    EXPECT_TRUE(key(CanvasKey::other, kShift, 'c'));
    EXPECT_TRUE(key(CanvasKey::other, kOption, 'v'));
    EXPECT_FALSE(key(CanvasKey::other, kCommand, 'r')) << "Ctrl letters go to the menus";
    EXPECT_FALSE(key(CanvasKey::other, kControl, 'c'));
    EXPECT_FALSE(key(CanvasKey::other, {}, 't')) << "a tool this program lacks is not a silent no-op";
    EXPECT_FALSE(key(CanvasKey::other, {}, 'x'));
    EXPECT_TRUE(key(CanvasKey::f6, kCommand));
    EXPECT_TRUE(key(CanvasKey::home));
    EXPECT_TRUE(key(CanvasKey::returnKey));
    EXPECT_TRUE(key(CanvasKey::keypadEnter));
    // The recorder does not switch tools when it logs startRectangle, so the select tool is still
    // active and both delete keys are taken.
    EXPECT_TRUE(key(CanvasKey::deleteBackward));
    EXPECT_TRUE(key(CanvasKey::deleteForward));
    state.draft.begin(DraftMode::rectangle);
    EXPECT_FALSE(key(CanvasKey::deleteBackward)) << "Delete outside the select tool is passed on";
    EXPECT_FALSE(key(CanvasKey::tab)) << "Tab without a pending dimension";
    EXPECT_EQ(rec.log, (std::vector<std::string>{"startRectangle", "startCircle", "startSelect", "fit", "home",
                                                 "finishDraft", "finishDraft", "deleteSelection", "deleteSelection"}));
}

TEST_F(Input, TabCyclesOnlyAPendingDimensionsVariant) {
    int cycles = 0;
    rec.calls.cycleDimensionVariant = [&] { ++cycles; };
    state.draft.begin(DraftMode::dimension);
    // Tab needs the dimension tool and a pending dimension together. Each is missing once here,
    // and only the call with both raises the count.
    EXPECT_FALSE(key(CanvasKey::tab));
    state.dimPending = DimensionPending{square, "w", std::nullopt, 0, false};
    EXPECT_TRUE(key(CanvasKey::tab));
    state.draft.begin(DraftMode::select);
    EXPECT_FALSE(key(CanvasKey::tab));
    EXPECT_EQ(cycles, 1);
}

TEST_F(Input, PointerMovesSnapAndLeavingDropsTheMarker) {
    state.gridSnap = false;
    int live = 0;
    rec.calls.updateTypedLive = [&] { ++live; };
    CanvasInput::mouseMoved(state, rec.calls, doc, ev(at(20.5, 19.5)));
    ASSERT_TRUE(state.snapResult);
    // The pointer is one point off the corner along each axis, so the marker sits on the corner
    // while lastCursor keeps the raw position.
    EXPECT_EQ(state.snapResult->point, V(20, 20));
    EXPECT_EQ(state.lastCursor, at(20.5, 19.5));
    EXPECT_EQ(live, 1);
    CanvasInput::mouseMoved(state, rec.calls, doc, ev(at(20.5, 19.5), kOption));
    EXPECT_EQ(state.snapResult->kind, SnapKind::none) << "Alt switches snapping off";
    CanvasInput::mouseExited(state);
    EXPECT_FALSE(state.snapResult);
    // Leaving the canvas drops the marker but keeps the last position.
    EXPECT_TRUE(state.lastCursor);
    // Seen edge-on, the plane has no point under the pointer: no marker.
    state.camera.pitch = -std::numbers::pi / 2;
    CanvasInput::mouseMoved(state, rec.calls, doc, ev({300, 300}));
    EXPECT_FALSE(state.snapResult);
}

TEST(CanvasMenu, TwentyTwoEntriesAndWhatNothingSelectedEnables) {
    const std::set<std::string, std::less<>> built = {"copy", "paste", "selectAll", "makeFlipFrameUI", "newProfile"};
    auto available = [&](std::string_view name) { return built.count(name) > 0; };
    // The arguments are the number of selected shapes, whether the clipboard holds shapes, and a
    // test for which commands exist. Copy and newProfile exist but stay disabled because nothing
    // is selected.
    const std::vector<CanvasMenu::Entry> none = CanvasMenu::entries(0, true, available);
    std::vector<std::string> enabled;
    size_t items = 0;
    for (const CanvasMenu::Entry& e : none) {
        if (e.separator()) continue;
        ++items;
        if (e.enabled) enabled.push_back(std::string(e.title));
    }
    EXPECT_EQ(items, 22u);
    EXPECT_EQ(none.size(), 26u) << "with four separators";
    EXPECT_EQ(enabled, (std::vector<std::string>{"Wklej", "Ramka do obróbki dwustronnej…", "Zaznacz wszystko"}));

    enabled.clear();
    // Separators are not skipped in this loop, so the expected list also shows that none of them
    // counts as enabled.
    for (const CanvasMenu::Entry& e : CanvasMenu::entries(2, false, available))
        if (e.enabled) enabled.push_back(std::string(e.command));
    EXPECT_EQ(enabled, (std::vector<std::string>{"copy", "makeFlipFrameUI", "newProfile", "selectAll"}))
        << "paste needs shapes on the clipboard; unbuilt commands stay disabled";
    // The index counts separators too, so adding an entry or a separator above this one moves it.
    EXPECT_EQ(none[12].title, "Odsunięcie… · O");
    EXPECT_EQ(none.front().key, "c");
    EXPECT_EQ(none.back().key, "a");
}

}  // namespace
}  // namespace qv
