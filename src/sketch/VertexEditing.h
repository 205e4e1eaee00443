// Moving one point of a polyline-like object at a time, by handle or by typed coordinates, with
// everything else of the element kept: point count and order, id, matrix, unknown attributes and
// children, comments inside points and the markers on the object.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/Shape.h"
#include "document/V.h"
#include "document/XmlElement.h"
#include "document/XmlTypes.h"

namespace qv {

class Project;

// One handle of an object: the point at index in its pts list, in object coordinates (with its bulge)
// and in drawing coordinates (through the object's matrix, bulge 0).
struct VertexHandle {
    std::string shapeID;
    int index = 0;
    V local;
    V world;
};

// An object with one point moved, outside the document: the edited copy of its element, drawn with the
// layer of the original object.
struct VertexPreview {
    XmlElement element;
    xmlNode* layer = nullptr;
    Shape shape() const { return Shape(element.node(), layer); }
};

// The handles of an editable object: one per stored point, one fewer when a closed object repeats its
// first point at the end. Every operation here rebuilds and checks the object afresh and refuses (CAMError)
// an unknown id, a kind that is not a polyline kind, an object named by saved holding tabs, a matrix that
// is not a flat, untilted, non-singular XY matrix, a point list outside 2 (3 closed) ... 100,000 plain "p"
// elements, and stored points or bulges that are unreadable, too large or off the Z=0 plane.
std::vector<VertexHandle> vertexHandles(const Project& project, const std::string& id);
// The same with the ids that saved holding tabs name (savedTabParents) taken once by the caller, so that
// the handles of many objects do not walk the document for each of them.
std::vector<VertexHandle> vertexHandles(const Project& project, const std::string& id,
                                        const std::unordered_set<std::string>& tabParents);

// The object with point index moved to position (object coordinates; only x, y and z used) and, when
// given, the bulge replaced; the document is not touched.
VertexPreview previewVertexLocal(const Project& project, const std::string& id, int index, const V& position,
                                 std::optional<double> bulge);
// As previewVertexLocal for a drawing point, the bulge kept.
VertexPreview previewVertexWorld(const Project& project, const std::string& id, int index, const V& position);

// Moves the point in the document (a "line" or "rect" element becomes a "pline"). Only the moved point's
// text (and that of its closing twin) changes; its b attribute only when a different bulge is given.
// A move onto the point's own place changes nothing and leaves the project unchanged. Refusals leave the
// document and its changed flag as they were.
void setVertexLocal(Project& project, const std::string& id, int index, const V& position,
                    std::optional<double> bulge);
// The same for a typed point: the coordinates ("x,y" or "x,y,z") and the bulge as the document stores
// them, written as given (the document's own number form) and read for the checks. Throws CAMError
// "Nieprawidłowy wynik geometrii." for texts that do not read as numbers.
void setVertexLocal(Project& project, const std::string& id, int index, const std::string& coordinates,
                    const std::string& bulge);
void setVertexWorld(Project& project, const std::string& id, int index, const V& position);

}  // namespace qv
