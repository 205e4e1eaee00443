// The bulge of the circular arc through three points.
#pragma once

#include <optional>

#include "document/V.h"

namespace qv {

// The bulge (tan of a quarter of the signed sweep) of the arc that starts at start, passes through
// through and ends at end (x and y only); none when the points are collinear or the arc is so nearly a
// full circle that its bulge reaches 1e6.
std::optional<double> bulgeThrough(const V& start, const V& through, const V& end);

}  // namespace qv
