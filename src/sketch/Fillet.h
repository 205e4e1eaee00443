// Fillets of polyline corners and the radius of their arcs: the edits and the radius dimensions.
#pragma once

#include <string>
#include <vector>

#include "document/CADDimension.h"

namespace qv {

class Project;
class Shape;

// Rounds the corner at vertex `index` of the object with a tangent arc of the radius (drawing mm)
// between its two straight segments, and marks the new arc with the markers "arc:" and "ctan:" plus
// its index; later segment markers move up. Works on a scratch copy of the document, so a refusal
// leaves the document as it was.
void filletCorner(Project& project, const std::string& id, int index, double radius);

// Rebuilds the arc that starts at vertex `index` with a new radius (drawing mm), tangent to the straight
// segments on both sides, which keep their lines. Marker keys stay.
void setArcRadius(Project& project, const std::string& id, int index, double radius);

// The radius dimension ("arc:" plus the segment index) of every arc segment of the object's editable
// polyline, measured now in drawing coordinates; nothing for an object without an editable view.
std::vector<CADDimension> arcDimensionOptions(const Project& project, const Shape& shape);

}  // namespace qv
