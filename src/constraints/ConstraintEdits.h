// Sketch constraints stored on a contour: reading them, adding them with and without a solve, removing.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

class Project;
struct SketchPolyline;

// The keys of the shape's constraint markers in document order (a key stored twice is listed twice);
// empty for a missing shape.
std::vector<std::string> constraintMarkers(const Project& project, const std::string& id);

// Appends one marker per constraint key, without checks or a solve; keys of other kinds and keys that a
// marker could not hold are skipped. Marks the project changed and reloads it; a missing shape does
// nothing.
void addConstraintMarkers(Project& project, const std::string& id, const std::vector<std::string>& keys);

// Removes the shape's sketch-constraint and link-constraint markers; dimension markers and every other
// comment stay. Marks the project changed and reloads it; a missing shape does nothing.
void clearConstraints(Project& project, const std::string& id);

// The refusal of a constraint key that does not fit the contour as it is: "ch", "cv", "cpar" and "cperp"
// need straight segments, "ctan" an arc, "ceq" two segments or two arcs, "cfix" a vertex; none when the
// key fits. Keys of other kinds never fit.
std::optional<std::string> constraintMisfit(const SketchPolyline& view, const std::string& key);

// Checks the key against the contour, refuses a duplicate, solves the contour with the new constraint on
// a trial copy and only then puts the solved shape with its new marker into the project. Throws CAMError;
// a refusal leaves the document as it was.
void addConstraint(Project& project, const std::string& id, const std::string& key);

}  // namespace qv
