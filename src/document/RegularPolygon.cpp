// The corners of a regular polygon drawn about a centre through one vertex.
#include "document/RegularPolygon.h"

#include <cmath>
#include <numbers>

namespace qv {

std::vector<V> polygonPoints(V centre, V vertex, int sides) {
    std::vector<V> points;
    if (sides < 3) return points;
    points.reserve(static_cast<size_t>(sides));
    const double rx = vertex.x - centre.x, ry = vertex.y - centre.y;
    for (int i = 0; i < sides; ++i) {
        // Each corner is the vertex turned about the centre, so the first is the vertex itself.
        const double angle = 2 * std::numbers::pi * i / sides;
        const double c = std::cos(angle), s = std::sin(angle);
        points.emplace_back(centre.x + rx * c - ry * s, centre.y + rx * s + ry * c);
    }
    return points;
}

}  // namespace qv
