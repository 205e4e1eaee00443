// Where the canvas draws its grid, axes and drafting text box: plain view geometry, no pixels.
#include "canvas/CanvasLayout.h"

#include <algorithm>
#include <cmath>

#include "document/DisplayUnit.h"
#include "platform/Loc.h"

namespace qv::CanvasLayout {

namespace {

// Fewer spacings than this each way, or no grid lines.
constexpr double maximumSpacings = 500;

}  // namespace

double gridSpacing(double scale, bool gridSnap, double gridStep) {
    // The lower bound on the scale keeps the division and the logarithm finite when the scale is
    // zero or negative. At scale 2, 70 points cover 35 mm, log10(35) is about 1.54, its floor is
    // 1, and the spacing becomes 10 mm, or 20 points on screen.
    const double automatic = std::pow(10.0, std::floor(std::log10(70 / std::max(scale, 0.00001))));
    // At scale 2 a snap step of 5 mm spans 10 points and is used, while one of 3 mm spans only 6
    // and gives way to the automatic spacing. A zero step fails the same test, so it never becomes
    // the spacing.
    return gridSnap && gridStep * scale >= 7 ? gridStep : automatic;
}

std::optional<Extent> visibleExtent(const ViewportCamera& camera, ViewSize view) {
    const V corners[] = {camera.worldOnXY({0, 0}), camera.worldOnXY({view.width, 0}),
                         camera.worldOnXY({0, view.height}), camera.worldOnXY({view.width, view.height})};
    // Seeded from a real corner rather than from zeros, which would stretch the extent to the
    // origin even when the view is far from it.
    Extent e{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const V& c : corners) {
        e.minX = std::min(e.minX, c.x);
        e.minY = std::min(e.minY, c.y);
        e.maxX = std::max(e.maxX, c.x);
        e.maxY = std::max(e.maxY, c.y);
    }
    // NaN corners do not take part in min and max, so test the corners themselves.
    for (const V& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
    if (!std::isfinite(e.minX) || !std::isfinite(e.minY) || !std::isfinite(e.maxX) || !std::isfinite(e.maxY))
        return std::nullopt;
    return e;
}

std::vector<std::pair<V, V>> gridLines(const Extent& e, double s) {
    std::vector<std::pair<V, V>> lines;
    // The comparisons are written negated so that NaN fails them and yields no lines. With a
    // spacing of 2, a width of 1000 gives exactly 500 spacings and is refused, while 998 passes.
    if (!(s > 0) || !((e.maxX - e.minX) / s < maximumSpacings) || !((e.maxY - e.minY) / s < maximumSpacings))
        return lines;
    // Line numbers far beyond any drawing (a camera moved out to absurd coordinates) draw nothing.
    for (double edge : {e.minX / s, e.maxX / s, e.minY / s, e.maxY / s})
        if (!(std::fabs(edge) < 1e15)) return lines;
    // Rounding outwards covers the whole extent: from -12 to 25 at spacing 10 the indices run from
    // -2 to 3, giving six lines from -20 to 30. The bound of 1e15 checked above keeps these casts
    // within the range of long long. Multiplying an index, instead of adding up the spacing,
    // avoids accumulated rounding error.
    const auto firstX = static_cast<long long>(std::floor(e.minX / s)), lastX = static_cast<long long>(std::ceil(e.maxX / s));
    const auto firstY = static_cast<long long>(std::floor(e.minY / s)), lastY = static_cast<long long>(std::ceil(e.maxY / s));
    for (long long i = firstX; i <= lastX; ++i) lines.emplace_back(V(i * s, e.minY), V(i * s, e.maxY));
    for (long long j = firstY; j <= lastY; ++j) lines.emplace_back(V(e.minX, j * s), V(e.maxX, j * s));
    return lines;
}

std::pair<V, V> xAxis(const Extent& e) { return {V(e.minX, 0), V(e.maxX, 0)}; }
std::pair<V, V> yAxis(const Extent& e) { return {V(0, e.minY), V(0, e.maxY)}; }

std::string unitWord(bool projectOpen, bool millimetres) {
    if (projectOpen && !millimetres) return "jedn.";
    return std::string(DisplayUnit::current().symbol());
}

std::string snapLine(const std::optional<SnapResult>& snap, const std::string& unit) {
    if (!snap) return "";
    return "X " + draftNumber(snap->point.x) + "  Y " + draftNumber(snap->point.y) + " " + unit + "  " + snap->label;
}

std::vector<std::string> overlayLines(const DraftEngine& draft, const std::string& snap) {
    std::vector<std::string> lines;
    if (draft.mode == DraftMode::select) {
        if (!snap.empty()) lines.push_back(snap);
        return lines;
    }
    for (const std::string& line : {std::string(draft.mode.instruction()), snap, draft.dimensions()})
        if (!line.empty()) lines.push_back(line);
    return lines;
}

OverlayBox overlayBox(size_t lines, ViewSize view) {
    const double n = static_cast<double>(lines);
    OverlayBox box;
    // View y grows upwards. Two lines in a view 600 high give a height of 50 and y = 540, so the
    // top edge is at 590, 10 points below the view's top.
    box.height = 19 * n + 12;
    box.x = 10;
    box.y = view.height - box.height - 10;
    box.width = std::max(view.width - 90, 100.0);
    // The first line is the highest: in that same view the two origins are at 567 and 548, both
    // within the box's 540 to 590. Changing the 19 here without changing it in the height would
    // let the text drift out of the box.
    for (size_t i = 0; i < lines; ++i)
        box.lineOrigins.push_back(ViewPoint{18, view.height - 19 * static_cast<double>(i + 1) - 14});
    return box;
}

}  // namespace qv::CanvasLayout
