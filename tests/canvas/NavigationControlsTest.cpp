// The navigation controls as geometry: cube faces, bar, home button, what a press on them does, the view
// animation, the orbit pivot and the navigation-tool drags.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "canvas/NavigationControls.h"

namespace qv {
namespace {

// The cube, bar and home button tests pass a camera, one shared view size and a fixed text width
// to static functions, so every expected coordinate can be worked out by hand. The animation tests
// then advance an object tick by tick and read its angles. The drag test runs one CanvasState
// through zoom, pan and orbit in turn, each drag measured from the point where the previous one
// left navLast, so its steps cannot be reordered.
constexpr double pi = std::numbers::pi;
// View y grows upwards: the bar at y = 8 lies along the bottom, and the cube centre (728, 528) is
// 72 points in from the right and top edges.
const ViewSize kView{800, 600};

// Every label measures 40 points, so every bar button is 58 wide.
double fixedWidth(std::string_view) { return 40; }

TEST(ViewCube, TopViewShowsOnlyTheTopSquareTurningWithTheDrawing) {
    ViewportCamera camera;
    std::vector<ViewCubeFace> faces = Navigation::viewCubeFaces(camera, kView);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].label, "GÓRA");
    // Depth is how squarely a face looks at the viewer: 1 for the top seen from above, 0 for the
    // side faces, which therefore drop out.
    EXPECT_DOUBLE_EQ(faces[0].depth, 1);
    const ViewPoint c = Navigation::cubeCentre(kView);
    EXPECT_EQ(c, (ViewPoint{728, 528}));
    // Corners run from (-1, -1) over (1, -1) to (1, 1), scaled by 24 about the cube centre; the
    // checks below rely on that order.
    EXPECT_NEAR(faces[0].polygon[0].x, c.x - 24, 1e-9);
    EXPECT_NEAR(faces[0].polygon[0].y, c.y - 24, 1e-9);
    EXPECT_NEAR(faces[0].polygon[2].x, c.x + 24, 1e-9);
    EXPECT_NEAR(faces[0].polygon[2].y, c.y + 24, 1e-9);

    camera.yaw = 0.3;
    faces = Navigation::viewCubeFaces(camera, kView);
    ASSERT_EQ(faces.size(), 1u);
    // The corner (1, -1) turned by the yaw, as the drawing turns.
    const double x = std::cos(0.3) + std::sin(0.3), y = std::sin(0.3) - std::cos(0.3);
    // With yaw 0.3 the corner is about (1.251, -0.660), so it lands near (758.0, 512.2).
    EXPECT_NEAR(faces[0].polygon[1].x, c.x + 24 * x, 1e-9);
    EXPECT_NEAR(faces[0].polygon[1].y, c.y + 24 * y, 1e-9);
}

TEST(ViewCube, HomeViewShowsTopFrontAndRightEquallyDeep) {
    ViewportCamera camera;
    camera.isometric();
    const std::vector<ViewCubeFace> faces = Navigation::viewCubeFaces(camera, kView);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_EQ(faces[0].label, "GÓRA") << "equal depths keep the table order";
    EXPECT_EQ(faces[1].label, "PRZÓD");
    EXPECT_EQ(faces[2].label, "PRAWO");
    // A unit view direction with three equal components has 1/√3, about 0.577, in each.
    for (const ViewCubeFace& face : faces) EXPECT_NEAR(face.depth, 1 / std::sqrt(3.0), 1e-9);
}

TEST(ViewCube, FacesAtOrBelowTheDepthLimitTakeNoPart) {
    // The top face's depth is cos(pitch); the front face's is sin(-pitch).
    const struct {
        double topDepth;
        bool shown;
    } cases[] = {{0.0, false}, {0.0199, false}, {0.0201, true}, {0.3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topDepth);
        ViewportCamera camera;
        // This inverts the depth formula, so cos(pitch) gives the row's depth back; the rows at
        // 0.0199 and 0.0201 close in on a limit of 0.02 from both sides.
        camera.pitch = -std::acos(c.topDepth);
        bool top = false;
        for (const ViewCubeFace& face : Navigation::viewCubeFaces(camera, kView)) top = top || face.label == "GÓRA";
        EXPECT_EQ(top, c.shown);
        // Nor can it be clicked: a press on the thin top strip turns to the front only when the top is gone.
        ViewportCamera front;
        front.pitch = -pi / 2;
        // At pitch -π/2 the top's depth is practically 0, so the press in the centre meets the
        // front face and returns that face's own view.
        const Navigation::NavHit hit = Navigation::hit(Navigation::cubeCentre(kView), front, kView, fixedWidth);
        EXPECT_EQ(hit.kind, Navigation::NavHit::view);
        EXPECT_DOUBLE_EQ(hit.pitch, -pi / 2);
    }
}

TEST(NavigationBar, SixButtonsCentredWithGapsThatTakeNothing) {
    const std::vector<NavBarItem> items = Navigation::navBarItems(kView, fixedWidth);
    ASSERT_EQ(items.size(), 6u);
    const std::vector<std::string> labels = {"Wybór", "Orbita", "Przesuń", "Zoom", "Dopasuj · F6", "Dom"};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].label, labels[i]);
        // Six widths of 58 and five gaps of 4 make 368, so the bar starts at 400 - 184 = 216 and
        // the buttons follow every 62 points.
        EXPECT_DOUBLE_EQ(items[i].rect.x, 400 - (6 * 58 + 20) / 2.0 + 62 * double(i));
        EXPECT_DOUBLE_EQ(items[i].rect.y, 8);
        EXPECT_DOUBLE_EQ(items[i].rect.width, 58);
        EXPECT_DOUBLE_EQ(items[i].rect.height, 24);
    }
    EXPECT_EQ(items[1].action, (NavAction{NavAction::tool, NavTool::orbit}));
    EXPECT_EQ(items[4].action.kind, NavAction::fit);
    EXPECT_EQ(items[5].action.kind, NavAction::home);

    ViewportCamera camera;
    auto hitAt = [&](double x, double y) { return Navigation::hit({x, y}, camera, kView, fixedWidth); };
    const double first = items[0].rect.x;
    EXPECT_EQ(hitAt(first + 58 + 2, 20).kind, Navigation::NavHit::none) << "the gap between two buttons";
    const Navigation::NavHit orbit = hitAt(items[1].rect.midX(), 20);
    EXPECT_EQ(orbit.kind, Navigation::NavHit::tool);
    EXPECT_EQ(orbit.navTool, NavTool::orbit);
    EXPECT_EQ(hitAt(items[4].rect.midX(), 20).kind, Navigation::NavHit::fit);
    const Navigation::NavHit home = hitAt(items[5].rect.midX(), 31.9);
    // The bar item's action is home, yet hit reports it as a view with the home angles, the same
    // answer the home button beside the cube gives.
    EXPECT_EQ(home.kind, Navigation::NavHit::view);
    EXPECT_DOUBLE_EQ(home.yaw, Navigation::homeYaw);
    EXPECT_EQ(hitAt(items[5].rect.midX(), 32).kind, Navigation::NavHit::none) << "the top edge is outside";
}

TEST(NavigationBar, HomeButtonTakesPressesUpToThreePointsOutside) {
    ViewportCamera camera;
    const ViewRect home = Navigation::homeRect(kView);
    EXPECT_DOUBLE_EQ(home.x, 666);
    EXPECT_DOUBLE_EQ(home.y, 558);
    const struct {
        ViewPoint p;
        bool home;
    } cases[] = {
        {{home.minX() - 2, home.midY()}, true},
        {{home.midX(), home.maxY() + 2}, true},
        {{home.minX() - 3, home.minY() - 3}, true},
        {{home.minX() - 4, home.midY()}, false},
        {{home.maxX() + 3, home.midY()}, false},  // the grown rectangle's far edge is outside
    };
    // The grown rectangle is half-open: x = 663 and y = 555 still count, while maxX + 3 does not.
    for (const auto& c : cases) {
        const Navigation::NavHit hit = Navigation::hit(c.p, camera, kView, fixedWidth);
        // The kind alone would not prove a home press, because a cube face also answers with a
        // view; the two angles tell them apart.
        EXPECT_EQ(hit.kind == Navigation::NavHit::view && hit.yaw == Navigation::homeYaw &&
                      hit.pitch == Navigation::homePitch,
                  c.home)
            << c.p.x << ", " << c.p.y;
    }
}

TEST(ViewAnimation, YawTurnsTheShortWayAndEndsExactlyOnTheTarget) {
    ViewAnimation animation(3.0, -0.2, -3.0, -1.0);
    // The raw difference is -6; adding a full turn gives 0.283, the shorter way from 3.0 to -3.0.
    EXPECT_NEAR(animation.yawTurn(), 2 * pi - 6, 1e-12);
    EXPECT_NEAR(animation.yawTurn(), 0.283, 0.001);
    for (int k = 1; k <= 7; ++k) EXPECT_FALSE(animation.step());
    // The two yaws lie symmetrically about π, so the half-way yaw is π itself, and the pitch is
    // the mean of -0.2 and -1.0.
    EXPECT_NEAR(animation.yaw(), 3.0 + (2 * pi - 6) / 2, 1e-12) << "half-way after 7 of 14 ticks";
    EXPECT_NEAR(animation.pitch(), -0.6, 1e-12);
    for (int k = 8; k <= 13; ++k) EXPECT_FALSE(animation.step());
    EXPECT_GT(animation.yaw(), pi) << "through π, not back over 0";
    EXPECT_TRUE(animation.step());
    EXPECT_EQ(animation.tick(), 14);
    // Adding the turn to the start would end near 3.283, the same direction but another number;
    // exact equality demands that the last tick yields the target itself.
    EXPECT_EQ(animation.yaw(), -3.0);
    EXPECT_EQ(animation.pitch(), -1.0);
    EXPECT_TRUE(animation.step()) << "a finished animation stays finished";
    EXPECT_EQ(animation.yaw(), -3.0);
}

TEST(ViewAnimation, LongWayRoundIsFoldedIntoHalfATurn) {
    // Differences are folded into -π to π: 7.0 becomes 0.717, -π/2 stays as it is, and 6 becomes
    // -0.283.
    EXPECT_NEAR(ViewAnimation(0, 0, 7.0, 0).yawTurn(), 7.0 - 2 * pi, 1e-12);
    EXPECT_NEAR(ViewAnimation(0, 0, -pi / 2, 0).yawTurn(), -pi / 2, 1e-12);
    EXPECT_NEAR(ViewAnimation(-3.0, 0, 3.0, 0).yawTurn(), 6 - 2 * pi, 1e-12);
}

TEST(NavigationPivot, TiltedFarFromTheTopGivesNoPivot) {
    ViewportCamera camera;
    const std::optional<V> top = Navigation::validPivot(camera, {60, 60});
    ASSERT_TRUE(top);
    EXPECT_EQ(*top, V(0, 0, 0));
    // The limit lies somewhere between 70° and 80° of tilt; these two angles bracket it without
    // fixing it.
    camera.pitch = -80 * pi / 180;
    EXPECT_FALSE(Navigation::validPivot(camera, {60, 60}));
    camera.pitch = -70 * pi / 180;
    EXPECT_TRUE(Navigation::validPivot(camera, {60, 60}));
}

TEST(NavigationDrag, ZoomPanAndOrbitFollowTheDrag) {
    CanvasState state;  // scale 2, origin (60, 60)
    const ViewPoint press{200, 150};
    const V under = state.world(press);
    EXPECT_FALSE(Navigation::navDrag(state, {0, 0})) << "no drag under way";

    state.navTool = NavTool::zoom;
    state.navStart = state.navLast = press;
    ASSERT_TRUE(Navigation::navDrag(state, {200, 250}));
    EXPECT_NEAR(state.camera.scale, 2 * std::exp(1.0), 1e-12) << "100 points up multiply by e";
    // The zoom is anchored where the drag began, not at the moving cursor, so the drawing point
    // under the press stays put.
    EXPECT_NEAR(state.world(press).x, under.x, 1e-9);
    EXPECT_NEAR(state.world(press).y, under.y, 1e-9);
    EXPECT_EQ(state.navLast, (ViewPoint{200, 250}));

    state.navTool = NavTool::pan;
    const ViewPoint origin = state.camera.origin;
    Navigation::navDrag(state, {210, 245});
    // The pan takes the step from navLast (200, 250) to (210, 245), not the distance from the
    // press.
    EXPECT_EQ(state.camera.origin, (ViewPoint{origin.x + 10, origin.y - 5}));

    state.navTool = NavTool::orbit;
    state.orbitPivot.reset();
    Navigation::navDrag(state, {220, 255});
    // The step from (210, 245) is 10 points each way, and 0.008 radians per point gives 0.08.
    EXPECT_NEAR(state.camera.yaw, 0.08, 1e-12);
    EXPECT_NEAR(state.camera.pitch, -0.08, 1e-12) << "dragging up tilts the view back";

    state.navTool = NavTool::none;
    const ViewportCamera before = state.camera;
    Navigation::navDrag(state, {300, 300});
    EXPECT_EQ(state.camera.origin, before.origin);
}

TEST(NavigationZoom, WheelNotchAndPinchFactors) {
    EXPECT_NEAR(Navigation::wheelZoomFactor(1, false), std::exp(0.08), 1e-15);
    EXPECT_NEAR(Navigation::wheelZoomFactor(1, false), 1.0833, 1e-4);
    // The second argument flips the exponent's sign, so a notch with it exactly undoes a notch
    // without it.
    EXPECT_NEAR(Navigation::wheelZoomFactor(1, true), 1 / std::exp(0.08), 1e-15);
    const struct {
        double magnification, factor;
    } pinches[] = {{-0.95, 0.05}, {-0.97, 0.05}, {-2, 0.05}, {-0.5, 0.5}, {0.25, 1.25}};
    // The factor is 1 plus the magnification, but never below 0.05: -0.97 would give 0.03, and -2
    // would give a negative scale.
    for (const auto& p : pinches) EXPECT_NEAR(Navigation::pinchZoomFactor(p.magnification), p.factor, 1e-12);
}

}  // namespace
}  // namespace qv
