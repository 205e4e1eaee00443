// What dimensions a shape offers, measured from its current geometry, and which of them are shown.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/CADDimension.h"
#include "document/V.h"

namespace qv {

class Project;

// Every dimension the shape offers, measured now, without offsets: a circle's diameter and radius; a
// contour's width and height (rectangles), then per straight segment its length and, when slanted, its
// horizontal and vertical extent, then its corner angles (all-straight contours) or its arc radii.
// Throws CAMError for a missing shape, a matrix that does not keep the XY plane flat, a circle under a
// non-uniform scale, and the vertex handles' refusals.
std::vector<CADDimension> dimensionOptions(const Project& project, const std::string& id);

// The one option with exactly this key, measured now (centre-distance keys from their anchor); none
// when the geometry no longer offers it or cannot be measured.
std::optional<CADDimension> dimensionOption(const Project& project, const std::string& id, const std::string& key);

// The dimensions shown on the shape: one per stored marker key that the geometry still offers, in the
// order of first occurrence, with the offset of the key's last marker. Never fails.
std::vector<CADDimension> visibleDimensions(const Project& project, const std::string& id);

// The centre-distance options of the shape measured from the anchor object.
std::vector<CADDimension> linkDimensionOptions(const Project& project, const std::string& id, const std::string& anchor);

// The centre of an object (drawing coordinates, z 0): a circle's centre, else the middle of its outline's
// bounding box; none when the object, its matrix or its outline is missing.
std::optional<V> centrePoint(const Project& project, const std::string& id);

}  // namespace qv
