// Where the canvas draws its grid, axes and drafting text box: plain view geometry, no pixels.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/DraftEngine.h"
#include "canvas/SnapEngine.h"
#include "canvas/ViewportCamera.h"

namespace qv::CanvasLayout {

// The grid spacing in mm: the largest power of ten not above the length 70 view points cover (lines 7 to 70
// points apart), or the snap step when grid snapping is on and that step is at least 7 points on screen.
double gridSpacing(double scale, bool gridSnap, double gridStep);

// The part of the plane Z = 0 under the view's four corners, as the smallest and largest x and y.
struct Extent {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// None when the plane is seen edge-on (a corner has no point on it).
std::optional<Extent> visibleExtent(const ViewportCamera& camera, ViewSize view);

// The grid lines over the extent as world segments on Z = 0: first every vertical line from
// floor(minX/s)·s to ceil(maxX/s)·s, then every horizontal one; none when 500 or more spacings would be
// needed either way.
std::vector<std::pair<V, V>> gridLines(const Extent& extent, double spacing);

// The X and Y axes across the extent.
std::pair<V, V> xAxis(const Extent& extent);
std::pair<V, V> yAxis(const Extent& extent);

// The word after the snapped coordinates: "jedn." for an open drawing not in millimetres, else the symbol of
// the display unit.
std::string unitWord(bool projectOpen, bool millimetres);

// "X … Y … <unit>  <label>" for a snapped point (coordinates in the display unit, the label translated);
// "" without one.
std::string snapLine(const std::optional<SnapResult>& snap, const std::string& unit);

// The text lines of the drafting box: the select tool shows only the snap line, every other tool its hint,
// the snap line and the live sizes; empty lines are left out.
std::vector<std::string> overlayLines(const DraftEngine& draft, const std::string& snap);

// The translucent box in the top-left corner for n > 0 lines (corner radius 5) and the view point where each
// line's text starts. The box is never narrower than 100 points; the lines are not clipped to it.
struct OverlayBox {
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<ViewPoint> lineOrigins;
};
OverlayBox overlayBox(size_t lines, ViewSize view);

}  // namespace qv::CanvasLayout
