// Ring helpers shared by the 2D generator and V-carving: ring start, point in polygon, corner reliefs, and
// which drawn contours a kernel result's rings came from.
#pragma once

#include <cstddef>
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

// For each source contour, the indices (ascending) of the rings of a kernel Boolean or region result it
// lies on: those with a vertex within sourceVertexReach of one of its vertices. Such a result keeps every
// source vertex that stays on its boundary, moved by the kernel's grid at most, so a contour whose whole
// outline was absorbed or cancelled lies on no ring (an offset moves the vertices: not for its rings).
// Rings are closed, closing point not repeated.
inline constexpr double sourceVertexReach = 1e-4;  // mm, far above the kernel's grid of 0.00001 mm
std::vector<std::vector<std::size_t>> sourceRings(const std::vector<std::vector<V>>& sources,
                                                  const std::vector<const std::vector<V>*>& rings);

}  // namespace qv::AdvancedCAM
