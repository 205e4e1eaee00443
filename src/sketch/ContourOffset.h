// New closed contours at a distance outside or inside closed drawing objects.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qv {

class Project;

// Offsets every listed closed object (document order; unknown ids ignored) by the signed distance in
// mm (positive outward) and adds each resulting ring as a new closed polyline without bulges. Every
// offset is computed, and every new polyline checked, before the first one is added, so a refusal
// leaves the document unchanged. Returns the new ids in the order they were made.
std::vector<std::string> offsetShapes(Project& project, const std::set<std::string>& ids, double distance);

}  // namespace qv
