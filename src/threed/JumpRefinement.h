// Extra points where a 3D row path jumps in height between neighbouring samples, so that the straight
// moves of the path never pass below the cutter's surface beside a steep wall.
#pragma once

#include <functional>
#include <vector>

#include "document/V.h"

namespace qv::Machining3D {

// The tip height (mm) of a cutter with its axis at (x, y).
using HeightAt = std::function<double(double x, double y)>;

// Heights of neighbouring points (mm) that differ by more than this are looked at closer.
inline constexpr double jumpHeight = 0.05;

// Refines a thinned row path whose points lie on cell centres (cell, mm) along one grid axis, samples
// `stride` cells apart, each at the height `height` gives there, never below the cutter's surface
// `floor` (the same as height when empty). Between two points that differ by more than jumpHeight, the
// cell centre half-way is sampled, down to neighbouring cells; the middle point stays only where the
// surface there rises more than tolerance (mm, square to the move) above the straight move or where the
// halves needed points of their own (a stretch longer than one sample spacing, thinned as straight, is
// trusted when its middle passes). Where neighbouring cells still jump by more than twice the step that
// continues beyond the higher one (a wall's top edge, not a steep smooth slope) and the surface at the
// higher one stands above the lower point, the move goes level at the higher height over the lower
// cell: up first when climbing, down last when descending, so it never dips inside the edge. The given
// points are all kept; a path without jumps comes back unchanged.
std::vector<V> refineJumps(const std::vector<V>& path, double cell, int stride, double tolerance,
                           const HeightAt& height, const HeightAt& floor = {});

}  // namespace qv::Machining3D
