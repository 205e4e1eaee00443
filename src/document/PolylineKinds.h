// The objects the sketch tools edit as polylines, and the point text reader of the document.
#pragma once

#include <libxml/tree.h>

#include <set>
#include <string>

namespace qv {

// Element names treated as editable polylines: "pline", "rect", "line", "arc", "spline".
extern const std::set<std::string, std::less<>> polylineKinds;

// The coordinate text of a point element: its direct text children joined (comments may split it).
std::string vertexCoordinateText(const xmlNode* point);

}  // namespace qv
