// The navigation bar, view cube, home button and triad as plain geometry, and the view animation.
#include "canvas/NavigationControls.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Lays out the canvas controls from the camera and the view size, and turns presses and navigation
// drags into view changes. On each press, hit asks homeRect, viewCubeFaces and navBarItems for the
// geometry again, so it agrees with a drawing made from the same camera, size and label widths.
// navDrag works on the shared CanvasState instead: it applies the travel since navLast, so navLast
// must be set before a drag can move anything. ViewAnimation holds its own angles and touches no
// camera.
constexpr double pi = std::numbers::pi;

struct FaceRow {
    const char* label;
    V normal;
    std::array<V, 4> corners;
    double yaw;
    double pitch;
};

// Corners run counter-clockwise seen from outside the cube. The row order is the tie-break for
// equally deep faces in viewCubeFaces, so moving a row changes their order there and in hit.
const std::array<FaceRow, 6>& faceTable() {
    static const std::array<FaceRow, 6> table = {{
        {"GÓRA", V(0, 0, 1), {V(-1, -1, 1), V(1, -1, 1), V(1, 1, 1), V(-1, 1, 1)}, 0, 0},
        {"DÓŁ", V(0, 0, -1), {V(-1, -1, -1), V(-1, 1, -1), V(1, 1, -1), V(1, -1, -1)}, 0, -pi},
        {"PRZÓD", V(0, -1, 0), {V(-1, -1, -1), V(1, -1, -1), V(1, -1, 1), V(-1, -1, 1)}, 0, -pi / 2},
        {"TYŁ", V(0, 1, 0), {V(1, 1, -1), V(-1, 1, -1), V(-1, 1, 1), V(1, 1, 1)}, pi, -pi / 2},
        {"PRAWO", V(1, 0, 0), {V(1, -1, -1), V(1, 1, -1), V(1, 1, 1), V(1, -1, 1)}, -pi / 2, -pi / 2},
        {"LEWO", V(-1, 0, 0), {V(-1, 1, -1), V(-1, -1, -1), V(-1, -1, 1), V(-1, 1, 1)}, pi / 2, -pi / 2},
    }};
    return table;
}

// A direction turned by the camera (rotation only): the projection of centre + d minus that of the centre.
V turned(const ViewportCamera::Projection& projection, const V& d) {
    // Subtracting the projected centre cancels whatever offset the projection adds to every point,
    // which leaves the turned direction alone.
    const V c = projection.center;
    const V a = projection.projected(V(c.x + d.x, c.y + d.y, c.z + d.z));
    const V b = projection.projected(c);
    return V(a.x - b.x, a.y - b.y, a.z - b.z);
}

}  // namespace

namespace Navigation {

ViewPoint cubeCentre(ViewSize view) { return ViewPoint{view.width - 72, view.height - 72}; }

ViewRect homeRect(ViewSize view) { return ViewRect{view.width - 134, view.height - 42, 22, 22}; }

// A cube corner reaches at most 24·√3 ≈ 41.6 points from the cube's centre and a triad axis 20,
// together 61.6, so the 62 points between the two centres keep them apart.
ViewPoint triadOrigin(ViewSize view) { return ViewPoint{view.width - 72, view.height - 134}; }

std::vector<ViewCubeFace> viewCubeFaces(const ViewportCamera& camera, ViewSize view) {
    const ViewportCamera::Projection projection = camera.projection();
    const ViewPoint centre = cubeCentre(view);
    std::vector<ViewCubeFace> faces;
    for (const FaceRow& row : faceTable()) {
        const double depth = turned(projection, row.normal).z;
        // Opposite faces have opposite depths, so at most one of each pair passes. Written as a
        // negation, the test also drops a NaN depth.
        if (!(depth > 0.02)) continue;
        ViewCubeFace face;
        face.label = row.label;
        face.yaw = row.yaw;
        face.pitch = row.pitch;
        face.depth = depth;
        for (size_t i = 0; i < 4; ++i) {
            const V d = turned(projection, row.corners[i]);
            face.polygon[i] = ViewPoint{centre.x + cubeHalfSize * d.x, centre.y + cubeHalfSize * d.y};
        }
        faces.push_back(std::move(face));
    }
    // Depths equal but for rounding (the three faces of the home view) count as equal and keep table order.
    auto key = [](const ViewCubeFace& face) { return std::llround(face.depth * 1e9); };
    // Comparing rounded keys, not differences against a tolerance, keeps the ordering transitive,
    // as std::stable_sort requires. Ascending depth puts the nearest face last, which is why hit
    // walks the list backwards.
    std::stable_sort(faces.begin(), faces.end(),
                     [&](const ViewCubeFace& a, const ViewCubeFace& b) { return key(a) < key(b); });
    return faces;
}

ViewPoint axisDirection(const ViewportCamera& camera, const V& axis) {
    const V d = turned(camera.projection(), axis);
    return ViewPoint{d.x, d.y};
}

std::vector<NavBarItem> navBarItems(ViewSize view, const LabelWidth& labelWidth) {
    std::vector<NavBarItem> items;
    for (NavTool tool : NavTool::allCases())
        items.push_back(NavBarItem{NavAction{NavAction::tool, tool}, std::string(tool.title()), {}});
    items.push_back(NavBarItem{NavAction{NavAction::fit, NavTool::none}, "Dopasuj · F6", {}});
    items.push_back(NavBarItem{NavAction{NavAction::home, NavTool::none}, "Dom", {}});
    double total = 0;
    std::vector<double> widths;
    for (const NavBarItem& item : items) {
        widths.push_back((labelWidth ? labelWidth(item.label) : 0) + 18);
        total += widths.back();
    }
    // Half of the buttons plus their gaps lies left of the middle. With no labelWidth each of the
    // six is 18 wide: 108 + 5·4 = 128, so in a view 800 wide the first starts at 336 and the next
    // at 358.
    double x = view.width / 2 - (total + 4 * double(items.size() - 1)) / 2;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].rect = ViewRect{x, 8, widths[i], 24};
        x += widths[i] + 4;
    }
    return items;
}

// Counts edges crossing the height of p on one side of it, upward as +1 and downward as −1. Taking
// a.y <= p.y but b.y > p.y makes a vertex exactly at that height count once, and horizontal edges
// never count.
bool polygonContains(const std::array<ViewPoint, 4>& polygon, ViewPoint p) {
    int winding = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const ViewPoint a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0) ++winding;
        } else if (b.y <= p.y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

NavHit hit(ViewPoint p, const ViewportCamera& camera, ViewSize view, const LabelWidth& labelWidth) {
    if (homeRect(view).grown(3).contains(p)) return NavHit{NavHit::view, homeYaw, homePitch};
    const std::vector<ViewCubeFace> faces = viewCubeFaces(camera, view);
    for (auto face = faces.rbegin(); face != faces.rend(); ++face)
        if (polygonContains(face->polygon, p)) return NavHit{NavHit::view, face->yaw, face->pitch};
    for (const NavBarItem& item : navBarItems(view, labelWidth)) {
        if (!item.rect.contains(p)) continue;
        switch (item.action.kind) {
        case NavAction::fit: return NavHit{NavHit::fit};
        case NavAction::home: return NavHit{NavHit::view, homeYaw, homePitch};
        case NavAction::tool: return NavHit{NavHit::tool, 0, 0, item.action.navTool};
        }
    }
    return NavHit{};
}

std::optional<V> validPivot(const ViewportCamera& camera, ViewPoint p) {
    // Nearer to edge-on the plane Z = 0 is met far away or not at all: the front view (pitch −π/2)
    // gives none, the home view (cosine about 0.58) passes.
    if (!(std::fabs(std::cos(camera.pitch)) > 0.25)) return std::nullopt;
    const V w = camera.worldOnXY(p);
    if (!std::isfinite(w.x) || !std::isfinite(w.y)) return std::nullopt;
    return w;
}

bool navDrag(CanvasState& state, ViewPoint p) {
    if (!state.navLast) return false;
    const ViewPoint last = *state.navLast;
    ViewportCamera& camera = state.camera;
    switch (state.navTool.value) {
    case NavTool::none: break;
    case NavTool::pan: camera.origin = ViewPoint{camera.origin.x + (p.x - last.x), camera.origin.y + (p.y - last.y)}; break;
    case NavTool::zoom:
        // The factors of successive steps multiply, so the total depends only on the distance
        // dragged: 100 points up ask for e ≈ 2.72 about the start point, in however many steps.
        if (state.navStart) camera.zoom(std::exp(0.01 * (p.y - last.y)), *state.navStart);
        break;
    case NavTool::orbit: camera.orbit(p.x - last.x, -(p.y - last.y), state.orbitPivot); break;
    }
    state.navLast = p;
    return true;
}

double wheelZoomFactor(double deltaY, bool reverse) { return std::exp(deltaY * (reverse ? -0.08 : 0.08)); }

// The floor keeps the factor positive when a pinch reports −1 or less; −0.2 gives 0.8.
double pinchZoomFactor(double magnification) { return std::max(magnification + 1, 0.05); }

}  // namespace Navigation

ViewAnimation::ViewAnimation(double startYaw, double startPitch, double targetYaw, double targetPitch)
    : y0_(startYaw), p0_(startPitch), targetYaw_(targetYaw), targetPitch_(targetPitch), yaw_(startYaw),
      pitch_(startPitch) {
    // fmod leaves a value between −2π and 2π, and one full turn then brings it within −π … π. From
    // −π/4 to π the difference 5π/4 becomes −3π/4.
    double delta = std::fmod(targetYaw - startYaw, 2 * pi);
    if (delta > pi) delta -= 2 * pi;
    else if (delta < -pi) delta += 2 * pi;
    turn_ = delta;
}

bool ViewAnimation::step() {
    if (finished()) return true;
    ++tick_;
    if (finished()) {
        // The target itself is taken, not start plus turn, which can differ by full turns: the
        // example −π/4 − 3π/4 would end on −π instead of π.
        yaw_ = targetYaw_;
        pitch_ = targetPitch_;
        return true;
    }
    const double t = double(tick_) / ticks;
    // Smoothstep: the first of 14 steps covers about 1.5 % of the turn, the seventh reaches
    // exactly half.
    const double s = t * t * (3 - 2 * t);
    yaw_ = y0_ + turn_ * s;
    pitch_ = p0_ + (targetPitch_ - p0_) * s;
    return false;
}

}  // namespace qv
