// The axis-aligned bounding box of a set of drawing objects, in drawing coordinates.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "document/V.h"

namespace qv {

class Project;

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

// The box around every sampled point (matrix applied, arcs and circles expanded) of the objects whose
// id is in the set, in document order; both corners carry the z and bulge of the first point. Ids that
// name no object are ignored. Throws CAMError(noBoundsMessage) when there is no point at all.
Bounds bounds(const Project& project, const std::set<std::string>& ids);

}  // namespace qv
