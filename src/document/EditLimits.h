// The bounds every edit of the drawing keeps.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>
#include <vector>

#include "document/V.h"

namespace qv {

// Coordinates, translations and offsets stay below this magnitude (mm).
inline constexpr double coordinateLimit = 10'000'000;

// Finite and of magnitude below the limit.
inline bool belowLimit(double value, double limit = coordinateLimit) {
    return std::isfinite(value) && std::fabs(value) < limit;
}

inline constexpr std::string_view coordinateTooLargeMessage =
    "Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.";

// Bulges of polyline points stay below this magnitude; a polyline holds at most this many points.
inline constexpr double polylineBulgeLimit = 1'000'000;
inline constexpr size_t maxPolylinePoints = 100'000;

inline constexpr std::string_view badPolylineMessage =
    "Polilinia wymaga poprawnych punktów: min. 3 zamknięta, min. 2 otwarta.";

// The points make a polyline that Project::addPolyline accepts: 2 (open) or 3 (closed) to
// maxPolylinePoints points, coordinates below coordinateLimit, bulges below polylineBulgeLimit.
inline bool validPolylinePoints(const std::vector<V>& points, bool closed) {
    if (points.size() < (closed ? 3u : 2u) || points.size() > maxPolylinePoints) return false;
    for (const V& p : points)
        if (!belowLimit(p.x) || !belowLimit(p.y) || !belowLimit(p.z) || !belowLimit(p.bulge, polylineBulgeLimit))
            return false;
    return true;
}

}  // namespace qv
