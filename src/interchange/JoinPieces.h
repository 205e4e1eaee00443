// Loose open pieces whose ends touch, joined into contours chain by chain.
#pragma once

#include <set>
#include <string>

namespace qv {

class Project;

// Among the objects with the ids, joins every unbranched chain of open polyline pieces on one layer
// whose ends meet on the tolerance grid (mm) into one contour with the sketch join; a chain where three
// or more ends meet is left alone and a chain the join refuses stays as it was. All joins are written
// in one change with one reload. Returns the number of contours formed; never throws a refusal.
int joinTouchingPieces(Project& project, const std::set<std::string>& ids, double tolerance = 0.001);

}  // namespace qv
