// The editable polyline view of a drawing object: vertices with bulges in element coordinates, read
// and written back, plus the guard against editing contours that saved holding tabs refer to.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/Shape.h"
#include "document/V.h"
#include "document/XmlTypes.h"

namespace qv {

class Project;

// The ids named by saved holding-tab positions: the text of every ParentEntityID element that lies
// below a Tabs element anywhere in the document.
std::unordered_set<std::string> savedTabParents(const Project& project);
// Whether a saved holding-tab position names the id.
bool hasSavedTabs(const Project& project, std::string_view id);

// Rewrites a CamBam primitive element in place into a plain "pline": arcs and splines get their
// computed points (and lose their parametric children and attributes), every other kind keeps its
// points; "rect" becomes closed, others keep their Closed flag ("false" when missing). The mat child,
// the id, comments and unknown attributes and children stay. A "pline" is left as it is.
void normalisePolylineNode(xmlNode* element);

// The editable view of an object.
struct SketchPolyline {
    Shape shape;              // valid until the project's next reload
    std::vector<V> vertices;  // element coordinates; vertex i carries the bulge of segment i
    bool explicitClosure = false;  // the stored closed list repeats its first point (removed here)
    double scale = 1;         // element units to drawing millimetres
};

// The view of the first object with the id. Refuses objects that are not polylines, contours named by
// saved holding tabs, matrices that are not flat or not a uniform similarity, and point lists that do
// not match their vertices (CamBam splines). Changes nothing.
SketchPolyline sketchPolyline(const Project& project, const std::string& id);

// The new key of a constraint or dimension marker after an edit, or none to drop the marker.
using MarkerKeyRemap = std::function<std::optional<std::string>(const std::string& key)>;

// How writeSketchPolyline writes coordinates: every digit of the double (solved and drawn geometry,
// 17 significant digits, zero as "0"), or the document's number form for a size the user typed, where a
// point that keeps its place also keeps its stored text.
enum class PointDigits { all, document };

// Replaces the object's geometry by the vertices (element coordinates; with explicitClosure the first
// vertex is repeated at the end with bulge 0) on a normalised copy of its element and puts the copy in
// the element's place. Coordinates are written as `digits` says. Every marker
// comment of the copy except links to other objects is re-keyed through remap (called once per marker,
// in document order; an empty function keeps every key) and keeps its offset but not its value.
// Refuses a missing object, vertices beyond 1e9 mm or bulges of magnitude 1e6, an element without
// points, and a new key that a marker cannot hold; nothing changes on a refusal.
void writeSketchPolyline(Project& project, const std::string& id, const std::vector<V>& vertices,
                         bool explicitClosure, const MarkerKeyRemap& remap, PointDigits digits = PointDigits::all);

// The point text of an edited vertex: x, y and z with "%.17g", zero (also -0) as "0".
std::string sketchPointText(const V& v);

}  // namespace qv
