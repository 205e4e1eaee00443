// A point typed for a vertex of a constrained contour, moved as a dragged vertex moves.
#pragma once

#include <string>

namespace qv {

class Project;

// Sets point `index` of the shape to the typed coordinates and bulge (texts as the document stores them,
// as setVertexLocal takes them) and, when the shape carries sketch-constraint markers, solves it with that
// point held and every constraint and shown dimension of the shape, as a drag does; the solved points are
// written in the document's number form (a point that keeps its place keeps its text). Refused, naming
// the marker, when a constraint no longer fits its segments (a typed bulge bends a straight edge) or a
// constraint or dimension cannot hold with the point there. Throws CAMError; nothing changes then.
void setTypedVertex(Project& project, const std::string& id, int index, const std::string& coordinates,
                    const std::string& bulge);

}  // namespace qv
