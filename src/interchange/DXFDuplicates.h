// Objects of a DXF import that lie exactly on one another: the same curve on the same layer, however it
// was drawn (reversed, closed from another vertex, a full ARC on a CIRCLE, an ARC on a polyline's arc).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "document/V.h"
#include "interchange/DXFImportObjects.h"

namespace qv::dxfimport {

// The report label of the objects dropped because an earlier one lies exactly on them.
inline constexpr std::string_view doubledLabel = "zdublowane";

// One object as the import keeps it.
struct ShapeView {
    Emission::Kind kind = Emission::Kind::pline;
    bool closed = false;
    std::uint32_t layer = 0;
    std::span<const V> points;       // vertices with bulges, the circle's centre, the point list, control points
    std::span<const double> extras;  // the circle's diameter; the spline's knots, then one weight per point
    long long degree = 0;
};

// Equal for objects that sameShape finds alike.
std::uint64_t shapeHash(const ShapeView& shape);

// Whether the two objects lie exactly on one another on one layer: polylines through the same vertices with
// the same arcs, in either direction and (closed) from any vertex; circles of one centre and diameter,
// also when one is a closed polyline of two half circles; the same point lists; the same splines, also
// reversed. Numbers agree but for the rounding of the arithmetic that made them (1e-9 mm, and 12 digits
// of the larger). Objects on different layers never do: a layer may be machined on its own. An object
// that lies on a part of another (a line over half of a longer one) is left as it is: no copy of the
// other, it can never close a contour with it.
bool sameShape(const ShapeView& a, const ShapeView& b);

// One segment of a polyline on a layer, from a vertex (whose bulge it takes) to the next: a hash that the
// segment's direction does not change, and whether two segments lie exactly on one another (in either
// direction, numbers agreeing as sameShape's do).
std::uint64_t segmentHash(std::uint32_t layer, const V& from, const V& to);
bool sameSegment(const V& from, const V& to, const V& otherFrom, const V& otherTo);

}  // namespace qv::dxfimport
