// Inside the C geometry interface: the round inward offset of a deep pocket pass built only from the input
// vertices that can reach its rings, given an earlier pass's region that encloses them.
#pragma once

#include <polyclipping/clipper.hpp>

#include "geometry/KernelPrep.h"

namespace qv::RCKernel {

// The library's round-joined offset of input.paths by delta with the arc tolerance (grid units).
ClipperLib::Paths roundOffset(const OffsetInput& input, double delta, double arcTolerance);

// The same rings as roundOffset for an inward delta, given the rings of the same input offset by the
// smaller inward earlierDelta (an earlier pocket pass; all grid units).
//
// The earlier rings eroded by the difference of the two distances (less some slack) enclose this
// offset. Each vertex whose two input edges both lie farther than |delta| + margin from that enclosing
// region contributes its own position to the offsetter's raw polygon instead of its offset points and
// joins. Every point the offsetter makes for such a vertex, and every edge linking it to its
// neighbours, lies within |delta| (plus rounding) of those two input edges, so sliding them straight
// back to the vertex never crosses the enclosing region grown by margin / 2: the raw polygon's winding
// number is unchanged everywhere there, and so are the rings that the union keeps there. The union may
// keep extra rings elsewhere, but only within |delta| of a left-out edge and hence apart from the
// enclosing region; those are dropped.
ClipperLib::Paths culledRoundOffset(const OffsetInput& input, double delta, double arcTolerance,
                                    const ClipperLib::Paths& earlier, double earlierDelta);

}  // namespace qv::RCKernel
