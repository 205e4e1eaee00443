// The cutting moves of a G-code program as its comparison keeps them: lines, and arcs as circular pieces
// in their planes.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "document/V.h"
#include "interchange/RoundTrip.h"

namespace qv::RoundTrip {

// The axes of an arc's plane by index (0 X, 1 Y, 2 Z): u and v in it, turning counter-clockwise from u
// towards v as its normal sees them, and w along its normal; G17 is XY, G18 ZX and G19 YZ (as their
// normals Z, Y and X see them). The centre word of an axis is I, J or K by its index.
struct PlaneAxes {
    int u, v, w;
};

// The axes of G17, G18 or G19; none for another plane.
std::optional<PlaneAxes> planeAxes(double plane);

// A point's coordinate on the axis of that index (0 X, 1 Y, 2 Z).
inline double coordinate(const V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }
inline double& coordinate(V& p, int index) { return index == 0 ? p.x : index == 1 ? p.y : p.z; }

// A G1 move from one point to another, in mm.
NCMove lineMove(const V& from, const V& to);

// A G2 or G3 move as the controller runs it: in the plane G17, G18 or G19 from one point to another, round
// the centre (cu, cv) on the plane's first and second axes, counter-clockwise (G3) or clockwise (G2) as the
// plane's normal sees it; a whole circle when it ends where it starts.
struct ArcMove {
    int plane = 17;
    V from, to;
    double cu = 0, cv = 0;
    bool counterClockwise = true;
};

// The turns of an arc that goes round `turns` times (its P), one arc each, from its start: turns − 1 whole
// turns, then the rest to its end; the radius and the axis across the plane change evenly with the angle
// turned, as the controller cuts it. Whole turns that retrace one circle in one plane (neither the radius
// nor the axis across changes) are given once: another pass over them adds nothing to the path.
void forEachTurn(const ArcMove& arc, long long turns, const std::function<void(const ArcMove&)>& each);

// The arc as circular pieces within ncShapeTolerance of the path the controller cuts, in order: one piece
// when both ends lie on one circle, else pieces of the spiral it cuts, whose radius changes evenly with the
// angle turned (each piece the circle that osculates the spiral at the piece's middle). The axis across
// the plane moves evenly along the pieces. out is cleared first.
void arcPieces(const ArcMove& arc, std::vector<NCMove>& out);

}  // namespace qv::RoundTrip
