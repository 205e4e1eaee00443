// Ring helpers shared by the 2D generator and V-carving: ring start, point in polygon, corner reliefs.
#pragma once

#include <utility>
#include <vector>

#include "document/V.h"

namespace qv::AdvancedCAM {

// The ring (closed, closing point not repeated) starting at its boundary point nearest to p, which may
// be a new vertex inside an edge. Rings of fewer than 3 points are returned unchanged. Planar distances.
std::vector<V> starting(const std::vector<V>& ring, const V& p);

// Even-odd ray test; an empty polygon contains nothing.
bool contains(const std::vector<V>& polygon, const V& p);

// Corner reliefs of a tool-centre ring: (ring vertex, relief tip) for every inside corner turning by
// more than 20 degrees whose material corner on the source contour the tool cannot reach.
std::vector<std::pair<V, V>> dogbones(const std::vector<V>& ring, const std::vector<V>& source, double radius);

}  // namespace qv::AdvancedCAM
