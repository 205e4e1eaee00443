// Driving dimensions: a typed value changes the geometry so that the dimension measures it, confirmed
// on a working copy of the document before the shape is carried back; and the marker-only edits.
#pragma once

#include <optional>
#include <string>

namespace qv {

class Project;

// Drives the shape's dimension `key` to `value` (mm in drawing coordinates, degrees for "angle:") and
// stores its marker (a given offset replaces the stored placement). Centre-distance keys are handed to
// setLinkDimension. Throws CAMError; a refusal leaves the document byte for byte as it was.
void setDimension(Project& project, const std::string& id, const std::string& key, double value,
                  std::optional<double> offset = std::nullopt);

// Moves the shape so that its centre lies `value` mm from the anchor's (along the centre line, in X or in
// Y by the key) and stores the marker with that value, so that link propagation keeps the distance.
void setLinkDimension(Project& project, const std::string& id, const std::string& key, double value,
                      std::optional<double> offset = std::nullopt);

// Stores a new placement for a dimension the shape offers now; the geometry is untouched.
void setDimensionOffset(Project& project, const std::string& id, const std::string& key, double offset);

// Removes the shape's dimension, centre-distance and link-constraint markers; sketch constraints and
// all geometry stay. A missing shape does nothing.
void clearDimensions(Project& project, const std::string& id);

}  // namespace qv
