// The axis-aligned bounding box of a set of drawing objects, in drawing coordinates.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "document/Matrix.h"
#include "document/V.h"

namespace qv {

class Project;
class Shape;

// The lowest and highest corner of a set of objects (mm, drawing coordinates).
struct Bounds {
    V lo;
    V hi;
    double width() const { return hi.x - lo.x; }
    double height() const { return hi.y - lo.y; }
    // The middle of the box, z 0.
    V centre() const { return V((lo.x + hi.x) / 2, (lo.y + hi.y) / 2); }
};

inline constexpr std::string_view noBoundsMessage = "Zaznacz element (obiekty) do powielenia.";

// The exact box of one object's outline in drawing coordinates (matrix applied): a circle as the ellipse
// the matrix makes of it and every bulge arc with the points where it turns in x or y, so a turned or
// scaled circle and an outline of arcs measure their true size; a spline by its drawn samples. Both
// corners carry the z and bulge of the first drawn point. None when the object draws nothing
// (Shape::sampled is empty).
std::optional<Bounds> bounds(const Shape& shape);
// The same box with `after` applied on top of the object's own matrix: where a transform would put it.
std::optional<Bounds> bounds(const Shape& shape, const Matrix& after);

// Whether the object, with `after` applied on top of its own matrix, stays within the drawing's bounds:
// its exact box below coordinateLimit in size. An object that draws nothing has no box and passes.
bool withinDrawingLimit(const Shape& shape, const Matrix& after);

// The union of the exact boxes (above) of the objects whose id is in the set; both corners carry the z
// and bulge of the first point in document order. Ids that name no object are ignored. Throws
// CAMError(noBoundsMessage) when none of them draws anything.
Bounds bounds(const Project& project, const std::set<std::string>& ids);

}  // namespace qv
