// The tangent arc that rounds the corner between two straight segments.
#pragma once

#include "document/V.h"

namespace qv {

// The fillet of a corner: where the arc meets each segment, its bulge, and the largest radius the
// corner allows (element units).
struct FilletPoints {
    V first;       // on the segment from the previous vertex to the corner
    V second;      // on the segment from the corner to the next vertex
    double bulge = 0;
    double largest = 0;
};

// The fillet of radius r (element units) at corner c between the previous vertex a and the next vertex
// b. scale (drawing mm per element unit) only sizes the largest radius named in a refusal. Refuses a
// zero-length segment, collinear segments and a radius too large for the shorter segment.
FilletPoints filletPoints(const V& a, const V& c, const V& b, double r, double scale);

}  // namespace qv
