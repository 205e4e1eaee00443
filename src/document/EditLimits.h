// The bounds every edit of the drawing keeps.
#pragma once

#include <cmath>

namespace qv {

// Coordinates, translations and offsets stay below this magnitude (mm).
inline constexpr double coordinateLimit = 10'000'000;

// Finite and of magnitude below the limit.
inline bool belowLimit(double value, double limit = coordinateLimit) {
    return std::isfinite(value) && std::fabs(value) < limit;
}

}  // namespace qv
