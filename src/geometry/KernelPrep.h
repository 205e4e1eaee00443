// Inside the C geometry interface: canonical rings prepared once for any number of round offsets, and
// cost bounds of the library's calls, so that work that would explode is refused before it starts.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstddef>

namespace qv::RCKernel {

struct OffsetInput {
    ClipperLib::Paths original;  // the canonical rings, returned unchanged for a zero distance
    ClipperLib::Paths paths;     // the rings the offsetter gets: the canonical ones thinned
    size_t pointCount = 0;       // points in paths
    double turn = 0;             // sum of the absolute turning angles at every vertex of paths, radians
};

// A subset of the ring's vertices, starting with the first, such that the ring and the thinned ring lie
// within eps of each other (grid units); the ring itself when fewer than 3 vertices would remain.
ClipperLib::Path thinned(const ClipperLib::Path& ring, double eps);

// The canonical rings with their thinned copies for the offsetter (within a quarter of the arc
// tolerance, so an offset stays within 1.25 arc tolerances); arcTolerance in grid units.
OffsetInput prepareOffsetInput(ClipperLib::Paths canonical, double arcTolerance);

// An upper bound of the points ClipperOffset makes for a round-joined offset of the input by delta with
// the arc tolerance (both grid units): a convex vertex adds about steps-per-radian times its turning
// angle plus two points, any other vertex at most three.
double offsetPointBound(const OffsetInput& input, double delta, double arcTolerance);

// An upper bound of the inradius of the region the canonical rings enclose (grid units): no disc wider
// than the bounding box's smaller side, nor larger in area than the region, fits inside it.
double inradiusBound(const ClipperLib::Paths& canonical);

// An upper bound of the inradius of the region the canonical rings enclose (grid units), within about
// precision of the true inradius when maxWork (edge distance evaluations) suffices, else looser; never
// above inradiusBound. A branch and bound over square cells: the signed distance to the boundary changes
// no faster than the distance moved, so no point of a cell lies deeper than its centre's distance plus
// the cell's half diagonal.
double inscribedRadiusBound(const ClipperLib::Paths& canonical, double precision, double maxWork);

// The work of the library's scan-line sweep over these rings, in edge steps: each local minimum (in y)
// is inserted into the list of active edges by a linear search, so the cost is the sum over local
// minima of the edges active at their height. With offsetDelta (grid units) it bounds the sweep over
// the raw polygons of that offset: every edge's height range grows by |offsetDelta| at both ends, and
// each vertex where the offsetter adds a spike back to it (a corner turning against the offset) also
// counts as a minimum.
double sweepCost(const ClipperLib::Paths& paths, double offsetDelta = 0);

// The work of joining the raw polygons of a round offset by delta (grid units) into its result: every
// vertex where the offsetter adds a spike back to it that turns in y starts a small loop that the library
// merges into the ring being built, and each merge walks that ring to find its lowest point. Bounded by
// those spikes times the offset's point bound.
double joinCost(const OffsetInput& input, double delta, double arcTolerance);

}  // namespace qv::RCKernel
