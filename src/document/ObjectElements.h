// The element writers behind the single and batch additions of drawing objects.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "document/V.h"

namespace qv {

// Throws the refusal of Project::addCircle for a circle it would not add.
void checkCircle(V centre, double diameter);

// Appends a circle element (identity matrix) with that id to a layer's objects element.
void appendCircleElement(xmlNode* objects, const std::string& id, V centre, double diameter);

// Appends a polyline element (identity matrix, bulges kept) with that id to a layer's objects element.
void appendPolylineElement(xmlNode* objects, const std::string& id, const std::vector<V>& points, bool closed);

}  // namespace qv
