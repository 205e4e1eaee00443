// The canvas's own navigation controls without pixels: the bar of six buttons at the bottom, the view cube,
// the home button and the axis triad (their geometry and what a press on them does), the animated change of
// view, the orbit pivot and the drags of the navigation tools.
#pragma once

#include <array>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/CanvasState.h"
#include "canvas/ViewportCamera.h"

namespace qv {

// What a button of the navigation bar does.
struct NavAction {
    enum Kind { tool, fit, home };
    Kind kind = tool;
    NavTool navTool = NavTool::none;  // for `tool`
    friend constexpr bool operator==(const NavAction&, const NavAction&) = default;
};

// A visible face of the view cube: its outline on screen, its label, the view a press on it turns to and how
// squarely it faces the viewer (the camera-space z of its outward normal; 1 faces the viewer).
struct ViewCubeFace {
    std::array<ViewPoint, 4> polygon;
    std::string label;
    double yaw = 0;
    double pitch = 0;
    double depth = 0;
};

// An axis-parallel rectangle in view points (y up): containment takes the low edges and leaves the high ones.
struct ViewRect {
    double x = 0, y = 0, width = 0, height = 0;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool contains(ViewPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    ViewRect grown(double by) const { return ViewRect{x - by, y - by, width + 2 * by, height + 2 * by}; }
};

// One button of the navigation bar.
struct NavBarItem {
    NavAction action;
    std::string label;  // Polish; drawn translated
    ViewRect rect;
};

namespace Navigation {

// The home view: seen from the front, the right and above.
inline constexpr double homeYaw = -std::numbers::pi / 4;
inline constexpr double homePitch = -0.9553166181245092;
// Half the cube's size on screen, and the length of the triad's axes, view points.
inline constexpr double cubeHalfSize = 24;
inline constexpr double triadLength = 20;

ViewPoint cubeCentre(ViewSize view);
ViewRect homeRect(ViewSize view);
ViewPoint triadOrigin(ViewSize view);

// The faces that look at the viewer (depth above 0.02, at most three), farthest first; equal depths keep the
// order top, bottom, front, back, right, left.
std::vector<ViewCubeFace> viewCubeFaces(const ViewportCamera& camera, ViewSize view);

// The screen direction of a world axis (unit x, y or z turned by the camera), for the triad.
ViewPoint axisDirection(const ViewportCamera& camera, const V& axis);

// Measures a bar label as drawn, in view points.
using LabelWidth = std::function<double(std::string_view polishLabel)>;

// The six bar buttons in order (select, orbit, pan, zoom, fit, home), each as wide as its label plus 18,
// 4 apart, centred on the view's middle, 8 above the bottom edge and 24 high.
std::vector<NavBarItem> navBarItems(ViewSize view, const LabelWidth& labelWidth);

// Whether a closed polygon holds the point (non-zero winding).
bool polygonContains(const std::array<ViewPoint, 4>& polygon, ViewPoint p);

// What a press on the controls does; `none` when no control is under it.
struct NavHit {
    enum Kind { none, view, fit, tool };
    Kind kind = none;
    double yaw = 0, pitch = 0;        // for `view`
    NavTool navTool = NavTool::none;  // for `tool`
};
// First match wins: the home button grown by 3 points, the cube faces nearest first, then the bar.
NavHit hit(ViewPoint p, const ViewportCamera& camera, ViewSize view, const LabelWidth& labelWidth);

// The world point on Z = 0 under a view point to orbit about, while the view is tilted less than about 75.5°
// from the top or the bottom view; none otherwise (the orbit then turns about the camera centre).
std::optional<V> validPivot(const ViewportCamera& camera, ViewPoint p);

// One drag step of the current navigation tool to p; false when no navigation drag is under way.
bool navDrag(CanvasState& state, ViewPoint p);

// The zoom factor of one mouse-wheel event (delta 1 per notch) and of one pinch event.
double wheelZoomFactor(double deltaY, bool reverse);
double pinchZoomFactor(double magnification);

}  // namespace Navigation

// The animated turn of the camera to a named view: 14 steps with a smooth start and end; the yaw turns the
// shorter way round and ends exactly on the target (not reduced).
class ViewAnimation {
public:
    static constexpr int ticks = 14;
    // Seconds between steps.
    static constexpr double interval = 1.0 / 60.0;

    ViewAnimation(double startYaw, double startPitch, double targetYaw, double targetPitch);

    // Advances one step and gives the angles of that step; true from the last step on.
    bool step();
    int tick() const { return tick_; }
    double yaw() const { return yaw_; }
    double pitch() const { return pitch_; }
    bool finished() const { return tick_ >= ticks; }
    // The signed turn of the yaw, within −π … π.
    double yawTurn() const { return turn_; }

private:
    double y0_, p0_, targetYaw_, targetPitch_, turn_;
    double yaw_, pitch_;
    int tick_ = 0;
};

}  // namespace qv
