// Snapping the pointer to characteristic points of the drawing, to the grid, or to the XY plane.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/ViewportCamera.h"
#include "document/V.h"

namespace qv {

class Shape;

// What a snapped point is.
enum class SnapKind { none, grid, endpoint, midpoint, center, quadrant };

// A snapped point: for every kind but none it lies on the XY plane (z and bulge 0). label is the Polish
// name of the point kind ("" for none); shapeID names the object it came from (none for grid nodes,
// additional points and none).
struct SnapResult {
    V point;
    SnapKind kind = SnapKind::none;
    std::string label;
    std::optional<std::string> shapeID;
};

// The characteristic points of a list of objects in world mm, in the order the snap examines them,
// read once from the objects' XML. Build it once per document revision and snap against it on every
// pointer move; it keeps no Shape, only the objects' ids and hidden flags.
class SnapCandidates {
public:
    SnapCandidates() = default;
    explicit SnapCandidates(const std::vector<Shape>& shapes);

    size_t size() const { return points_.size(); }

private:
    friend struct SnapEngineAccess;
    struct Object {
        std::string id;
        bool hidden = false;
    };
    struct Point {
        double x, y, z;
        std::uint32_t object;
        std::uint8_t label;  // index into the label table
        std::int8_t rank;
    };
    std::vector<Object> objects_;
    std::vector<Point> points_;
};

namespace SnapEngine {

// The pick radius of the canvas, view points.
inline constexpr double defaultRadius = 8;

// The candidate nearest to the pointer on the screen within the radius (ties within 1e-9 view points go
// to the lower rank: additional points, vertices and points, centres, quadrants, midpoints; then to the
// earlier candidate); else the nearest grid node when the grid is on; else the pointer on the XY plane.
// Never fails and never changes the document.
SnapResult snap(const ViewportCamera& camera, ViewPoint pointScreen, const std::vector<Shape>& shapes, double gridStep,
                bool gridEnabled, bool pointsEnabled, const std::vector<V>& additionalPoints = {},
                double radius = defaultRadius, bool includeHidden = false,
                const std::set<std::string, std::less<>>& excludedIDs = {});

// The same against candidates built before from the same objects.
SnapResult snap(const ViewportCamera& camera, ViewPoint pointScreen, const SnapCandidates& candidates,
                double gridStep, bool gridEnabled, bool pointsEnabled, const std::vector<V>& additionalPoints = {},
                double radius = defaultRadius, bool includeHidden = false,
                const std::set<std::string, std::less<>>& excludedIDs = {});

}  // namespace SnapEngine

}  // namespace qv
