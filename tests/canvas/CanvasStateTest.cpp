// The canvas's plain state: fitting the view, the vertex-handle cache (one by one and many together), the
// samples kept with a project, cancelling an interaction, the shape hit test and the toolpath switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "canvas/CanvasSamples.h"
#include "canvas/CanvasState.h"
#include "canvas/CanvasTheme.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/Settings.h"
#include "sketch/VertexEditing.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {
namespace {

// The attribute sits on the layer, so other shapes on that layer are hidden with this one. A test
// that needs another shape to stay visible must put the two on different layers first. The reload
// makes the project read the edited XML again.
void hideLayerOf(Project& project, const std::string& id) {
    setAttr(project.shape(id)->layer(), "visible", "false");
    project.reload();
}

TEST(CanvasFit, EmptyDrawingGetsTheDefaultCamera) {
    CanvasState canvas;
    // The centre and the yaw both start away from zero, to show that fitting nothing resets the
    // position but leaves the viewing angle as the user turned it.
    canvas.camera.center = V(4, 5, 6);
    canvas.camera.yaw = 0.5;
    Project project = Project::blank();
    ReliefCache reliefs;
    canvas.fit(&project, std::nullopt, {800, 600}, reliefs);
    EXPECT_EQ(canvas.scale(), 5);
    EXPECT_EQ(canvas.origin(), (ViewPoint{60, 60}));
    EXPECT_EQ(canvas.camera.center, V(0, 0, 0));
    EXPECT_EQ(canvas.camera.yaw, 0.5);
    // Without a project the call takes the same way out as with an empty drawing.
    canvas.fit(nullptr, std::nullopt, {800, 600}, reliefs);
    EXPECT_EQ(canvas.scale(), 5);
}

// Each direction gives (view size - 100) / drawing size, and the smaller result wins. For the wide
// drawing that is 1000 / 1000 = 1 against 500 / 10 = 50. In the small view the 50 and 20 points
// left over are both raised to 80, so the scale is 80 / 100. A single point is framed as 200 / 1
// in the narrower direction.
TEST(CanvasFit, ScaleFollowsTheTighterDirectionWithinMargins) {
    const struct {
        const char* name;
        std::vector<V> points;
        ViewSize view;
        double scale;
    } cases[] = {
        {"wide drawing, the width decides", {V(0, 0), V(1000, 10)}, {1100, 600}, 1},
        {"a single point counts as one unit", {V(7, 8)}, {300, 500}, 200},
        {"a small view still frames into 80 points", {V(0, 0), V(100, 100)}, {150, 120}, 0.8},
        {"the scale stops at 10000", {V(0, 0), V(1e-6, 0)}, {20000, 20000}, 10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasState canvas;
        canvas.fitPoints(c.points, c.view);
        EXPECT_DOUBLE_EQ(canvas.scale(), c.scale);
        // The middle of the points lands in the middle of the view.
        const V first = c.points.front(), last = c.points.back();
        // Halving the sum of the first and last point finds the middle only because in each case
        // above these two are opposite corners of the bounds, or the same point.
        const ViewPoint middle = canvas.screen((first + last) * 0.5);
        EXPECT_NEAR(middle.x, c.view.width / 2, 1e-9);
        EXPECT_NEAR(middle.y, c.view.height / 2, 1e-9);
    }
}

TEST(CanvasFit, HiddenShapesCountOnlyWhenShownOrSelected) {
    Project project = Project::blank();
    project.addRect(V(0, 0), 10, 10);
    // The circle gets a layer of its own, so hiding that layer leaves the rectangle visible.
    project.targetLayer = TargetLayer{"ukryta", "255,0,0"};
    const std::string far = project.addCircle(V(1000, 0), 10);
    hideLayerOf(project, far);
    ASSERT_TRUE(project.shape(far)->hidden());
    ASSERT_FALSE(project.shape("1")->hidden());

    ReliefCache reliefs;
    CanvasState canvas;
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    // Only the rectangle from 0 to 10 is framed here.
    EXPECT_NEAR(canvas.camera.center.x, 5, 1e-9);
    canvas.selected.insert(far);
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    // The second argument of addCircle is the diameter, so the circle ends at 1005 and the middle
    // of 0 to 1005 is 502.5.
    EXPECT_NEAR(canvas.camera.center.x, 502.5, 1e-9);
    // The selection is emptied so that showHidden alone can bring the circle back into the frame.
    canvas.selected.clear();
    canvas.showHidden = true;
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, 502.5, 1e-9);
}

TEST(CanvasFit, ToolpathRapidsAndCachedModelsAreFramed) {
    Project project = Project::blank();
    project.addRect(V(0, 0), 10, 10);
    CanvasState canvas;
    // Both moves are rapids, so the frame can reach -90 only if rapids count. Together with the
    // rectangle's right side at 10 the middle is (-90 + 10) / 2 = -40.
    canvas.toolpath = {Move{V(0, 0, 5), true, std::nullopt, std::nullopt}, Move{V(-90, 0, 5), true, std::nullopt, std::nullopt}};
    ReliefCache reliefs;
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, -40, 1e-9);

    canvas.toolpath.clear();
    std::vector<float> heights = {-3, -2, -1, -4};
    std::string bytes(heights.size() * sizeof(float), '\0');
    // The grid's heights travel as the raw bytes of the floats, four bytes each, in row and column
    // counts given by the parameters below.
    std::memcpy(bytes.data(), heights.data(), bytes.size());
    ReliefCache elsewhere;  // the model is built there, not in the cache the canvas reads
    addModel3D(project, elsewhere, "grid", "surface", bytes,
               {{"nx", "2"}, {"ny", "2"}, {"cell", "50"}, {"x", "0"}, {"y", "0"}});
    // Fitting only looks into the cache and starts no build for a grid it lacks, so the frame
    // falls back to the rectangle alone.
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, 5, 1e-9) << "a model without a cached relief is not framed";
    // Asking the canvas's own cache for the relief builds it there, and the next fit finds it.
    reliefs.relief(models3D(project).front());
    canvas.fit(&project, std::nullopt, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, 50, 1e-9);
    // The highest of the four heights is -1 and the rectangle lies at 0, so the middle is -0.5.
    // Taking the lowest height, -4, would give -2 instead.
    EXPECT_NEAR(canvas.camera.center.z, -0.5, 1e-9) << "the model's corners stand at its top height";
}

TEST(CanvasFit, OutlinesAreSampledOncePerRevision) {
    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 10, 10);
    ReliefCache reliefs;
    CanvasState canvas;
    canvas.fit(&project, 1, {1100, 600}, reliefs);
    // The project changes while the revision passed to fit stays 1. A caller that forgets to raise
    // the number after an edit therefore keeps framing the old outline.
    project.move({rect}, 100, 0);
    canvas.fit(&project, 1, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, 5, 1e-6) << "the same revision keeps its samples";
    canvas.fit(&project, 2, {1100, 600}, reliefs);
    EXPECT_NEAR(canvas.camera.center.x, 105, 1e-6);
    project.addCircle(V(-100, 0), 10);  // a new shape under the old revision is not read out of range
    canvas.fit(&project, 2, {1100, 600}, reliefs);
    // The rectangle now ends at 110 and the circle of diameter 10 begins at -105, so the middle is
    // 2.5. Had the new circle been left out, the result would still be 105.
    EXPECT_NEAR(canvas.camera.center.x, 2.5, 1e-6);
    EXPECT_EQ(canvas.shapeHit(&project, 2, canvas.screen(V(-95, 0)))->kind(), "circle");
}

TEST(CanvasSamples, ArcsGetFewerPointsBeyondTheBudget) {
    Project project = Project::blank();
    // 100 half circles of radius 1000 mm, each about 350 segments at full detail, and a circle.
    std::vector<V> points;
    // The fourth value of a point is its bulge, and 1 makes the segment that starts there a half
    // circle. The last point starts no segment, so it gets 0.
    for (int i = 0; i <= 100; ++i) points.emplace_back(i * 2000.0, 0, 0, i < 100 ? 1 : 0);
    const std::string wave = project.addPolyline(points, false);
    project.addCircle(V(0, 0), 10);
    const CanvasSamples full(project.shapes());
    // The circle at full detail has 160 segments plus the closing point, which makes 161.
    EXPECT_EQ(full.pointCount(), project.shape(wave)->sampled().size() + 161);
    EXPECT_GT(full.pointCount(), 30000u);

    const CanvasSamples budgeted(project.shapes(), 1000);
    // With 8 segments to an arc the wave needs about 100 · 8 + 1 = 801 points and the circle 9,
    // well inside the budget.
    EXPECT_LE(budgeted.pointCount(), 1000u);
    EXPECT_EQ(budgeted.arcSegments(), 8);  // 1000 points over 102 arcs
    const CanvasRun outline = budgeted.run(0, 0);
    ASSERT_GE(outline.size(), 2u);
    // Coarser arcs must still end exactly on the polyline's own vertices: the last one is at 100 ·
    // 2000.
    EXPECT_DOUBLE_EQ(outline[outline.size() - 1].x, 200000);
    EXPECT_EQ(budgeted.pointCount(1), 9u) << "a circle of 8 segments";
}

// Far from the drawing's zero, at the deepest zoom, the drawn outline passes exactly through the vertex
// markers and the snap points of its corners.
TEST(CanvasSamples, OutlinesMeetTheirVerticesFarFromZero) {
    Project project = Project::blank();
    const V corner(123456.789, 98765.432);
    const std::string frame = project.addPolyline(
        {corner, V(corner.x + 10.001, corner.y), V(corner.x + 10.001, corner.y + 5.003), V(corner.x, corner.y + 5.003)},
        true);
    CanvasState canvas;
    // At this scale the tolerance of 0.05 points below is 0.000005 mm. A single-precision number
    // near 123456 moves in steps of about 0.0078 mm, or 78 points here, so coordinates kept that
    // way without a nearby origin to count from would fail by far.
    canvas.camera.scale = 10000;
    canvas.camera.center = V(corner.x + 5, corner.y + 2.5);
    canvas.camera.origin = ViewPoint{400, 300};
    const CanvasSamples& samples = canvas.samples(&project, 1);
    ASSERT_EQ(samples.runCount(0), 1u);
    const CanvasRun outline = samples.run(0, 0);
    const std::vector<VertexHandle>& handles = canvas.handles(&project, 1, frame);
    ASSERT_EQ(handles.size(), 4u);
    // The closed outline repeats its first point at the end, which gives one point more than there
    // are vertices. The loop runs over the handles, so the same index names the same corner in
    // both.
    ASSERT_EQ(outline.size(), 5u);
    for (size_t k = 0; k < handles.size(); ++k) {
        const ViewPoint drawn = canvas.screen(outline[k]), marker = canvas.screen(handles[k].world);
        EXPECT_NEAR(drawn.x, marker.x, 0.05) << k;
        EXPECT_NEAR(drawn.y, marker.y, 0.05) << k;
        // The snap cross of the corner, found from a few points beside it.
        const SnapResult snap = canvas.snapped(&project, 1, ViewPoint{marker.x + 3, marker.y - 2});
        const ViewPoint cross = canvas.screen(snap.point);
        EXPECT_NEAR(drawn.x, cross.x, 0.05) << k;
        EXPECT_NEAR(drawn.y, cross.y, 0.05) << k;
    }
}

TEST(CanvasFit, TurnedViewKeepsItsAnglesAndFramesTheProjection) {
    CanvasState canvas;
    canvas.camera.isometric();
    const std::vector<V> cube = {V(0, 0, 0), V(10, 10, 10), V(10, 0, 0), V(0, 10, 0), V(0, 0, 10)};
    canvas.fitPoints(cube, {800, 600});
    EXPECT_DOUBLE_EQ(canvas.camera.yaw, -std::numbers::pi / 4);
    // This is minus the arc cosine of 1/√3, about -54.7 degrees, the tilt at which all three axes
    // appear equally shortened.
    EXPECT_DOUBLE_EQ(canvas.camera.pitch, -0.9553166181245092);
    // The margin of 50 points has to hold for the projected points, not for the cube's sides in
    // the plane: a corner's height also moves it on the screen.
    for (const V& p : cube) {
        const ViewPoint s = canvas.screen(p);
        EXPECT_GE(s.x, 50 - 1e-9);
        EXPECT_LE(s.x, 750 + 1e-9);
        EXPECT_GE(s.y, 50 - 1e-9);
        EXPECT_LE(s.y, 550 + 1e-9);
    }
}

TEST(CanvasHandles, AskedOncePerShapeAndRevision) {
    Project project = Project::blank();
    const std::string line = project.addPolyline({V(0, 0), V(10, 0), V(10, 10)}, false);
    const std::string circle = project.addCircle(V(50, 50), 10);
    CanvasState canvas;
    ASSERT_EQ(canvas.handles(&project, 1, line).size(), 3u);
    EXPECT_TRUE(canvas.handles(&project, 1, circle).empty()) << "not an editable contour";
    // The vertex moves in the project, but no new revision number is given to the canvas yet.
    setVertexLocal(project, line, 0, V(-5, 0), std::nullopt);
    // Same revision: the cached handles stand.
    EXPECT_EQ(canvas.handles(&project, 1, line).front().world, V(0, 0));
    EXPECT_EQ(canvas.handles(&project, 2, line).front().world, V(-5, 0));
    // With no project there is nothing to look up, and the call still returns an empty list that
    // can be read.
    EXPECT_TRUE(canvas.handles(nullptr, std::nullopt, line).empty());
}

TEST(CanvasHandles, ManyAreBuiltTogetherAsEachAlone) {
    Project project = Project::blank();
    std::set<std::string, std::less<>> ids;
    // The count goes past handlesBuiltAlone, so that preparing them takes the way meant for many
    // shapes. At or below that number the test would not compare the two ways.
    for (size_t k = 0; k < CanvasState::handlesBuiltAlone + 50; ++k) {
        // Shapes stand 20 mm apart in rows of 40 and are at most 10 wide and 7 high, so none
        // overlap. Open and closed contours alternate and three heights take turns, which makes
        // handles given to the wrong shape show up in the comparison.
        const double x = 20.0 * double(k % 40), y = 20.0 * double(k / 40);
        ids.insert(project.addPolyline({V(x, y), V(x + 10, y), V(x + 10, y + 5 + double(k % 3))}, k % 2 == 0));
    }
    ids.insert(project.addCircle(V(-50, -50), 10));  // not an editable contour
    ids.insert("999999");                            // no such object
    std::map<std::string, std::vector<VertexHandle>, std::less<>> alone;
    CanvasState one;
    // These come from a second canvas and are copied, so the canvas under test starts with an
    // empty cache and the later edit cannot reach the expected values.
    for (const std::string& id : ids) alone[id] = one.handles(&project, 1, id);

    CanvasState canvas;
    // The edit that follows comes before the first call of handles() on this canvas. If preparing
    // only noted the ids and left the work for later, the first shape would come back with its
    // moved vertex.
    canvas.prepareHandles(&project, 1, ids);
    // Built before the edit and kept for the revision, as handles() keeps what it built.
    setVertexLocal(project, *ids.begin(), 0, V(-5, -5), std::nullopt);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const std::vector<VertexHandle>& built = canvas.handles(&project, 1, id);
        // The sizes must agree before the loop indexes both lists. For the circle and the unknown
        // id both are empty.
        ASSERT_EQ(built.size(), alone[id].size());
        for (size_t k = 0; k < built.size(); ++k) {
            EXPECT_EQ(built[k].shapeID, id);
            EXPECT_EQ(built[k].index, alone[id][k].index);
            EXPECT_EQ(built[k].local, alone[id][k].local);
            EXPECT_EQ(built[k].world, alone[id][k].world);
        }
    }
    EXPECT_EQ(canvas.handles(&project, 1, *ids.begin()).front().world, alone[*ids.begin()].front().world);
    // The set is ordered as text, and its first id has to belong to a polyline, since front()
    // needs at least one handle.
    EXPECT_EQ(canvas.handles(&project, 2, *ids.begin()).front().world, V(-5, -5));
}

TEST(CanvasSamples, ThoseKeptWithTheProjectAreTakenUntilItReloads) {
    Project project = Project::blank();
    project.addPolyline({V(0, 0), V(10, 0), V(10, 10)}, true);
    project.addCircle(V(50, 50), 10);
    prepareCanvasData(project);
    // Holding this pointer keeps the loaded data alive after the project lets it go. The
    // comparisons below can then still read it, and new samples cannot happen to get its address.
    const std::shared_ptr<const LoadedCanvasData> loaded = project.derived<LoadedCanvasData>();
    ASSERT_NE(loaded, nullptr);
    CanvasState canvas;
    // Comparing addresses shows that the canvas uses the loaded samples themselves, neither a copy
    // nor a second sampling.
    EXPECT_EQ(&canvas.samples(&project, 1), &loaded->samples);
    EXPECT_EQ(&canvas.snapCandidates(&project, 1), &loaded->snap);
    // A reload ends the use of the kept data, even though nothing in the drawing changed.
    project.reload();
    const CanvasSamples& fresh = canvas.samples(&project, 2);
    EXPECT_NE(&fresh, &loaded->samples);
    // The freshly built samples must equal the kept ones in every shape, run and coordinate, with
    // no tolerance, so the drawing looks the same whichever of them is in use.
    ASSERT_EQ(fresh.shapeCount(), loaded->samples.shapeCount());
    for (size_t i = 0; i < fresh.shapeCount(); ++i) {
        ASSERT_EQ(fresh.runCount(i), loaded->samples.runCount(i)) << i;
        for (size_t r = 0; r < fresh.runCount(i); ++r) {
            const CanvasRun a = fresh.run(i, r), b = loaded->samples.run(i, r);
            EXPECT_EQ(a.origin, b.origin) << i;
            EXPECT_TRUE(std::equal(a.xyz.begin(), a.xyz.end(), b.xyz.begin(), b.xyz.end())) << i;
        }
    }
}

TEST(CanvasInteraction, CancelDropsGesturesAndKeepsSelectionAndNavigation) {
    // Every field is given a value first, since a field left empty would pass the checks without
    // cancelInteraction having touched it.
    CanvasState canvas;
    canvas.draft.begin(DraftMode::polyline);
    canvas.draft.click(V(1, 1));
    canvas.selected = {"3"};
    canvas.navTool = NavTool::orbit;
    // These first picks, like measureStartShape below, wait for a second click. They are not part
    // of a drag, so cancelling keeps them.
    canvas.constraintFirst = DimensionPick{"3", 1};
    canvas.linkFirst = LinkPick{"3", "c"};
    canvas.measureStartShape = "4";
    canvas.lastCursor = ViewPoint{5, 5};
    canvas.selectionStart = ViewPoint{1, 1};
    canvas.selectionEnd = ViewPoint{2, 2};
    canvas.snapResult = SnapResult{V(1, 1), SnapKind::grid, "Siatka", std::nullopt};
    canvas.moveIDs = {"3"};
    canvas.dragHandle = VertexHandle{"3", 0, V(), V()};
    canvas.dragPoint = V(1, 1);
    canvas.dimPending = DimensionPending{"3", "edge:0", 0, 2, false};
    canvas.dimHover = DimensionPick{"3", std::nullopt};
    canvas.dimDrag = DimensionDrag{"3", "edge:0", 2, {0, 0}, true};
    canvas.dimEditorTarget = DimensionEditorTarget{"3", "edge:0", std::nullopt};
    canvas.toolpath = {Move{V(0, 0), true, std::nullopt, std::nullopt}};
    canvas.cancelInteraction();

    EXPECT_EQ(canvas.draft.mode, DraftMode::select);
    EXPECT_TRUE(canvas.draft.anchors.empty());
    // One expression covers the whole group: it is true as soon as any of these optionals still
    // holds a value.
    EXPECT_FALSE(canvas.selectionStart || canvas.selectionEnd || canvas.snapResult || canvas.dragHandle ||
                 canvas.dragPoint || canvas.dimPending || canvas.dimHover || canvas.dimDrag || canvas.dimEditorTarget);
    EXPECT_TRUE(canvas.moveIDs.empty());
    EXPECT_EQ(canvas.selected, (std::set<std::string, std::less<>>{"3"}));
    EXPECT_EQ(canvas.navTool, NavTool::orbit);
    EXPECT_EQ(canvas.constraintFirst, (DimensionPick{"3", 1}));
    EXPECT_TRUE(canvas.linkFirst && canvas.measureStartShape && canvas.lastCursor);
    EXPECT_EQ(canvas.toolpath.size(), 1u);
}

TEST(CanvasHit, NearestShownOutlineWithinEightPoints) {
    Project project = Project::blank();
    const std::string a = project.addPolyline({V(0, 0), V(100, 0)}, false);
    const std::string b = project.addPolyline({V(0, 2), V(100, 2)}, false);
    const std::string c = project.addPolyline({V(0, 50), V(100, 50)}, false);
    CanvasState canvas;  // scale 2, origin (60, 60)
    // No revision is passed, so a change made by hideLayerOf counts at the next call without a new
    // number.
    auto hit = [&](double x, double y) {
        const Shape* shape = canvas.shapeHit(&project, std::nullopt, canvas.screen(V(x, y)));
        return shape ? shape->id() : std::string("-");
    };
    // At scale 2 the limit of 8 points is 4 mm. Here both lines are 1 mm away, so the order of the
    // shapes decides.
    EXPECT_EQ(hit(50, 1), a) << "a tie keeps the earlier shape";
    EXPECT_EQ(hit(50, 1.8), b);
    // The distance is 3.9 mm, or 7.8 points. At 54 it is exactly 8 points, which is already
    // outside.
    EXPECT_EQ(hit(50, 53.9), c);
    EXPECT_EQ(hit(50, 54), "-") << "8 points is not a hit";
    EXPECT_EQ(hit(-3, 50), c) << "beyond the end the distance is to the end point";
    // This may hide the other two lines as well, but they are about 50 mm from the point asked
    // about and cannot affect the result.
    hideLayerOf(project, c);
    EXPECT_EQ(hit(50, 51), "-");
    canvas.selected.insert(c);
    // Selecting a hidden shape makes it hittable again, the same rule that fit follows when
    // framing.
    EXPECT_EQ(hit(50, 51), c);
    EXPECT_EQ(canvas.shapeHit(nullptr, std::nullopt, {0, 0}), nullptr);
}

TEST(CanvasHit, ShapesWithoutTwoOutlinePointsAreNeverHit) {
    Project project = Project::blank();
    const std::string dot = project.addPolyline({V(0, 0), V(1, 0)}, false);
    xmlNode* pts = child(project.shape(dot)->node(), "pts");
    // The second point is removed from the XML after the polyline was added, which leaves a stored
    // shape with a single point for the reload to read.
    project.detach(elements(pts).back());
    project.reload();
    CanvasState canvas;
    // The click lies exactly on the remaining point, so distance is not what rules the shape out.
    EXPECT_EQ(canvas.shapeHit(&project, std::nullopt, canvas.screen(V(0, 0))), nullptr);
}

TEST(CanvasToolpath, SwitchIsStoredButANewCanvasShowsTheToolpath) {
    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    {
        CanvasState canvas;
        canvas.setShowToolpath(false, settings);
        // The switch changes this canvas and the settings in one call.
        EXPECT_FALSE(canvas.showToolpath());
        EXPECT_EQ(settings.boolean("view.toolpath"), false);
    }
    CanvasState fresh;
    // The stored false is not read when a canvas is made, so the toolpath is shown again.
    EXPECT_TRUE(fresh.showToolpath());
}

// Moves handed to a reader on another thread stay as they were whatever the canvas then changes; every change
// renews the number.
TEST(CanvasToolpath, MovesSharedWithAReaderNeverChangeUnderIt) {
    CanvasToolpath toolpath;
    toolpath = {Move{V(0, 0, 5), true, std::nullopt, std::nullopt}, Move{V(10, 0, -1), false, std::nullopt, std::nullopt}};
    // This is a full copy for comparing. The pointer on the next line refers to the moves the
    // toolpath itself held at that moment.
    const std::vector<Move> before = toolpath.moves();
    const std::shared_ptr<const std::vector<Move>> read = toolpath.shared();
    std::uint64_t version = toolpath.version();
    // The changes run one after another on the same toolpath, so their order matters: the first
    // needs a move at index 1, which is gone after the resize.
    const std::vector<std::function<void()>> changes = {
        [&] { toolpath[1].p = V(20, 0, -1); },
        [&] { toolpath.push_back(Move{V(20, 10, -1), false, std::nullopt, std::nullopt}); },
        [&] { toolpath.resize(1); },
        [&] { toolpath.clear(); },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        changes[k]();
        // The number must grow at each change, since a reader can tell only by it that its moves
        // are out of date.
        EXPECT_GT(toolpath.version(), version) << k;
        version = toolpath.version();
        EXPECT_EQ(*read, before) << k;
    }
    EXPECT_TRUE(toolpath.empty());
}

// A reader on another thread lets its moves go without an order the canvas can see (the count of their
// holders is read unordered), so a change after they were handed out never writes into those moves, even
// once the reader seems done with them: the canvas changes a copy of its own.
TEST(CanvasToolpath, ChangeAfterHandingOutNeverWritesTheMovesHandedOut) {
    const std::vector<std::function<void(CanvasToolpath&)>> changes = {
        [](CanvasToolpath& toolpath) { toolpath[0].p = V(5, 5, -1); },
        [](CanvasToolpath& toolpath) { toolpath.push_back(Move{V(20, 10, -1), false, std::nullopt, std::nullopt}); },
        [](CanvasToolpath& toolpath) { toolpath.resize(1); },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        CanvasToolpath toolpath;
        toolpath = {Move{V(0, 0, 5), true, std::nullopt, std::nullopt}, Move{V(10, 0, -1), false, std::nullopt, std::nullopt}};
        // The shared pointer ends with this statement, and just the bare address remains. It is
        // used for comparison only and never followed, because the moves behind it may be gone
        // after the change.
        const std::vector<Move>* handedOut = toolpath.shared().get();  // read and let go at once
        changes[k](toolpath);
        // A copy has to be made while the old moves still exist, so the two addresses cannot be
        // the same.
        EXPECT_NE(&toolpath.moves(), handedOut) << k;
        // Moves never handed out since are changed where they are.
        const std::vector<Move>* own = &toolpath.moves();
        changes[k](toolpath);
        // Reading through moves() does not count as handing out, so the second change needs no
        // further copy. The address compared is that of the vector, which stays the same even when
        // push_back moves its elements to larger storage.
        EXPECT_EQ(&toolpath.moves(), own) << k;
    }
}

// A toolpath's lines at a view: each kind of move its own runs, a run thinned to what the view can show but
// for its last move, a run broken by a move of the other kind.
TEST(CanvasToolpath, LinesOfEachKindThinnedToTheView) {
    ViewportCamera camera;
    camera.scale = 1;
    camera.origin = {0, 0};
    const ViewportCamera::Projection view = camera.projection();
    const auto at = [](double x, double y, bool rapid) { return Move{V(x, y, 0), rapid, std::nullopt, std::nullopt}; };
    // Feed moves 0.1 point apart along x, then a rapid away and back, then one more feed.
    std::vector<Move> moves{at(0, 0, true)};
    for (int k = 1; k <= 30; ++k) moves.push_back(at(k * 0.1, 0, false));
    moves.push_back(at(3, 10, true));
    moves.push_back(at(3, 20, true));
    moves.push_back(at(4, 20, false));
    // The 100 is the widget's height, from which the upward y is subtracted: y 0 is drawn at 100,
    // y 10 at 90 and y 20 at 80.
    const ToolpathLines lines = toolpathLines(moves, view, 100);
    // The feeds: 0.5 point steps (a step shorter than half a point goes on), the last move exactly.
    ASSERT_FALSE(lines.feed.empty());
    // The first five feed moves of 0.1 point merge into one line. It starts where the opening
    // rapid ended, since a move draws from the position before it.
    EXPECT_EQ(lines.feed.front(), (WidgetLine{0, 100, 0.5, 100}));
    // The product is written as in the loop above, so it gives the very same double and can be
    // compared exactly.
    const double lastFeed = 30 * 0.1;
    // The last line belongs to the feed after the rapids, so the one before it closes the first
    // run.
    EXPECT_EQ(lines.feed[lines.feed.size() - 2].x2, lastFeed);
    EXPECT_EQ(lines.feed.back(), (WidgetLine{3, 80, 4, 80}));
    // The bound leaves out the line that closes the first run. It may be shorter than half a
    // point, and the line after it starts elsewhere.
    for (size_t k = 0; k + 2 < lines.feed.size(); ++k) {
        EXPECT_EQ(lines.feed[k].x2, lines.feed[k + 1].x1);
        EXPECT_GE(lines.feed[k].x2 - lines.feed[k].x1, 0.5);
    }
    // Each rapid is 10 points long, so neither is merged. The first begins at the exact end of the
    // last feed, which leaves no gap where the kind changes.
    EXPECT_EQ(lines.rapid, (std::vector<WidgetLine>{{lastFeed, 100, 3, 90}, {3, 90, 3, 80}}));
    // A single move has no earlier position to draw from.
    EXPECT_TRUE(toolpathLines({at(1, 1, false)}, view, 100).feed.empty());
}

TEST(CanvasSettings, WheelZoomDirectionIsReadAtEveryUse) {
    test::TempFolder folder;
    Settings settings(folder / "settings.json");
    EXPECT_FALSE(CanvasState::reverseWheelZoom(settings));
    settings.setValue("nav.reverseWheelZoom", true);
    EXPECT_TRUE(CanvasState::reverseWheelZoom(settings));
    settings.setValue("nav.reverseWheelZoom", "tak");
    // A stored value that is not a boolean counts as off instead of keeping the earlier true.
    EXPECT_FALSE(CanvasState::reverseWheelZoom(settings));
}

TEST(CanvasTheme, DarkBackgroundAndFixedGridAndAxes) {
    // The components are fractions of one, so they are rounded to whole steps of 255 before
    // comparing. The values below are compared exactly.
    EXPECT_EQ(std::lround(CanvasTheme::background.red * 255), 40);
    EXPECT_EQ(std::lround(CanvasTheme::background.green * 255), 42);
    EXPECT_EQ(std::lround(CanvasTheme::background.blue * 255), 47);
    EXPECT_EQ(CanvasTheme::grid.alpha, 0.55);
    EXPECT_EQ(CanvasTheme::xAxis, (Color{0.86, 0.27, 0.25, 0.85}));
    EXPECT_EQ(CanvasTheme::yAxis, (Color{0.3, 0.72, 0.36, 0.85}));
    EXPECT_EQ(SystemColors::teal, Color::systemTeal());
}

TEST(CanvasTools, NavigationToolsByTextValue) {
    EXPECT_EQ(NavTool::fromRawValue("orbit"), NavTool::orbit);
    // The match is exact, including upper and lower case, so stored names must keep their
    // spelling.
    EXPECT_FALSE(NavTool::fromRawValue("Orbit"));
    std::vector<std::string> titles;
    for (NavTool tool : NavTool::allCases()) titles.emplace_back(tool.title());
    // The order of the list is checked along with the texts.
    EXPECT_EQ(titles, (std::vector<std::string>{"Wybór", "Orbita", "Przesuń", "Zoom"}));
    EXPECT_EQ(DraftMode::fromRawValue("centreRectangle"), DraftMode::centreRectangle);
    EXPECT_FALSE(DraftMode::fromRawValue("centerRectangle"));
    EXPECT_EQ(DraftMode::allCases().back().rawValue(), "link");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The members are built in the order they stand, so the project must come before the line added to
// it. At scale 10 a distance of 0.1 mm is one point. The helper at() passes revision 1 each time,
// which lets the candidates of its first call stand for the whole test.
struct SnappedFixture : ::testing::Test {
    Project project = Project::blank();
    std::string line = project.addPolyline({V(0, 0), V(20, 0), V(20, 20)}, false);
    CanvasState canvas;
    SnappedFixture() { canvas.camera.scale = 10; }
    SnapResult at(double x, double y, bool bypass = false) {
        return canvas.snapped(&project, 1, canvas.screen(V(x, y)), bypass);
    }
};

TEST_F(SnappedFixture, PolylinePointsAlreadyClickedAttract) {
    canvas.draft.begin(DraftMode::polyline);
    canvas.draft.click(V(50, 50));
    canvas.draft.click(V(60, 50));
    // The cursor is 3 and 2 points away from the first click. The project has nothing near, so the
    // point can come only from the draft's own anchors.
    const SnapResult first = at(50.3, 50.2);
    EXPECT_EQ(first.label, "Początek");
    EXPECT_EQ(first.point, V(50, 50));
    EXPECT_EQ(at(50.3, 50.2, true).kind, SnapKind::none) << "Option switches snapping off";
}

TEST_F(SnappedFixture, DraggedVertexSnapsToTheOtherVerticesOnly) {
    // The handle at index 1 is the corner at (20, 0), taken as a copy.
    canvas.dragHandle = canvas.handles(&project, 1, line)[1];
    // With the grid on, a grid point near the cursor could be returned and hide whether a vertex
    // attracted.
    canvas.gridSnap = false;
    const std::set<std::string, std::less<>> self = {line};
    // The cursor is about 2.8 points from the dragged corner, which must not attract itself. The
    // next call is equally far from the end at (20, 20), and that one does attract.
    EXPECT_EQ(canvas.snapped(&project, 1, canvas.screen(V(20.2, 0.2)), false, self).kind, SnapKind::none);
    const SnapResult other = canvas.snapped(&project, 1, canvas.screen(V(20.2, 19.8)), false, self);
    EXPECT_EQ(other.point, V(20, 20));
    EXPECT_EQ(other.label, "Punkt szkicu");
}

TEST_F(SnappedFixture, CandidatesAreReadOncePerRevision) {
    canvas.gridSnap = false;
    EXPECT_EQ(at(20.1, 0.1).point, V(20, 0));
    project.move({line}, 100, 0);
    EXPECT_EQ(at(20.1, 0.1).point, V(20, 0)) << "the same revision keeps its candidates";
    // The new revision reads the moved line, whose corner is now at 20 + 100.
    EXPECT_EQ(canvas.snapped(&project, 2, canvas.screen(V(120.1, 0.1))).point, V(120, 0));
    // The line has left this place, so nothing is found. Candidates kept from revision 1 would
    // still have given (20, 0).
    EXPECT_EQ(canvas.snapped(&project, std::nullopt, canvas.screen(V(20.1, 0.1))).kind, SnapKind::none)
        << "without a revision the drawing is read at every call";
}

TEST_F(SnappedFixture, MoveToolRoundsFreePointsToWholeSteps) {
    canvas.draft.begin(DraftMode::move);
    canvas.draft.click(V(100, 100));
    canvas.moveStep = 2.5;
    const SnapResult step = at(103.4, 93.6);
    EXPECT_EQ(step.kind, SnapKind::grid);
    // Steps are counted from the clicked point. In x, 3.4 / 2.5 = 1.36 rounds to one step, or 2.5;
    // in y, -6.4 / 2.5 = -2.56 rounds to three steps back, or -7.5.
    EXPECT_EQ(step.point, V(102.5, 92.5));
    EXPECT_EQ(step.label, "Krok 2,5 mm · ΔX 2,5 ΔY -7,5");
    EXPECT_EQ(at(20.1, 0.1).point, V(20, 0)) << "an object point wins over the step";
    EXPECT_EQ(at(103.4, 93.6, true).point.x, 103.4) << "Option switches the step off too";
}

}  // namespace
}  // namespace qv
