// The corners of a regular polygon drawn about a centre through one vertex.
#pragma once

#include <vector>

#include "document/V.h"

namespace qv {

// The sides corners on the circle about the centre through the vertex (radius the planar distance),
// the first at the vertex and each next one 2π/sides further counter-clockwise; z and bulge 0. Nothing
// for fewer than 3 sides.
std::vector<V> polygonPoints(V centre, V vertex, int sides);

}  // namespace qv
