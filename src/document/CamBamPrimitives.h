// Decoding of CamBam's parametric objects (arc, spline, region entity) into vertex lists.
#pragma once

#include <libxml/tree.h>

#include <vector>

#include "document/V.h"

namespace qv {

// An arc element as 2 vertices (or 3 for a full circle) whose bulges carry the arc; empty when malformed.
std::vector<V> camBamArcVertices(const xmlNode* arc);

// A rational B-spline sampled 16 times per knot span plus the end point; empty when malformed.
std::vector<V> camBamSplinePoints(const xmlNode* spline);

// A region entity as its outer loop (possibly empty) followed by its non-empty hole loops;
// no loops when there is no OuterCurve. Each curve's own matrix is applied.
std::vector<std::vector<V>> camBamRegionLoops(const xmlNode* entity);

}  // namespace qv
