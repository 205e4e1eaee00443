// A drawing object as straight lines and circular arcs in drawing coordinates, located by one global
// parameter: where other geometry crosses it, pieces cut out of it, and pieces written back.
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/Matrix.h"
#include "document/Shape.h"
#include "document/V.h"

namespace qv {

class Project;

// A line from a to b, or an arc about c of radius r from angle start (radians, counter-clockwise from
// +X) through the signed sweep (positive counter-clockwise, |sweep| ≤ 2π). Millimetres, drawing
// coordinates; z and bulge 0 in every point.
struct SketchPrim {
    enum class Kind { line, arc };
    Kind kind = Kind::line;
    V a, b;          // line ends
    V c;             // arc centre
    double r = 0;    // arc radius, > 0
    double start = 0;
    double sweep = 0;

    static SketchPrim line(V from, V to);
    static SketchPrim arc(V centre, double radius, double startAngle, double sweepAngle);

    // The point at local parameter t (0 start, 1 end; other values lie on the carrier line or circle).
    V point(double t) const;
    // The local parameter of a point: unclamped along a line; along an arc the turn from the start in
    // the sweep's direction over |sweep| (points off the arc give values above 1).
    double param(const V& p) const;
    bool isFullCircle() const;
};

// Zero, one or two points where the carriers (infinite line, whole circle) of two primitives meet.
std::vector<V> carrierIntersections(const SketchPrim& a, const SketchPrim& b);

// A local parameter lies on the primitive itself (with a tolerance of 1e-9).
bool onPrim(const SketchPrim& prim, double t);

// The primitives of an object and its closed flag.
struct SketchPrims {
    std::vector<SketchPrim> prims;
    bool closed = false;
};

// Circles and polyline kinds under a uniform similarity matrix; none for objects the sketch tools
// cannot edit.
std::optional<SketchPrims> sketchPrims(const Shape& shape);

// The primitives of polyline vertices (element coordinates, bulges on the vertices that start arcs)
// under a uniform similarity matrix, as sketchPrims gives them for a polyline object.
std::optional<SketchPrims> polylinePrims(std::vector<V> vertices, bool closed, const Matrix& m);
// The same primitives into a list the caller keeps (replacing its contents); false, with the list
// empty, where polylinePrims gives none.
bool polylinePrimsInto(std::span<const V> vertices, bool closed, const Matrix& m, std::vector<SketchPrim>& prims);

// The start of the first and the end of the last of those primitives for an open polyline, without
// building the list; none where polylinePrims gives none.
std::optional<std::pair<V, V>> openPolylineEnds(std::span<const V> vertices, const Matrix& m);

// The refusal of an object without primitives, for a command ("Utnij", "Wydłuż").
std::string unsupportedSketchMessage(const Shape& shape, std::string_view command);

// The first object with the id, unless it is missing ("Brak obiektu.") or a saved holding-tab position
// names it. The view is valid until the project's next reload.
Shape requireEditable(const Project& project, const std::string& id);
// The same with the saved holding-tab parents already collected (savedTabParents), for edits of many
// objects at once.
Shape requireEditable(const Project& project, const std::string& id, const std::unordered_set<std::string>& tabParents);

// The sorted global parameters at which the object with the id, given as prims, is crossed by the
// visible objects and by its own non-neighbouring primitives; a closed list never reports n.
std::vector<double> cutParameters(const Project& project, const std::string& id, const std::vector<SketchPrim>& prims,
                                  bool closed);

// The global parameter of the point of the list nearest p (0 for an empty list; ties keep the earlier
// primitive).
double nearestParameter(const std::vector<SketchPrim>& prims, const V& p);

// The vertices, with bulges, of the list from global parameter a to b (a ≤ b; past n on a closed list
// it runs on from the first primitive). The list must not be empty.
std::vector<V> subCurve(const std::vector<SketchPrim>& prims, double a, double b);
// The same vertices appended to out.
void appendSubCurve(const std::vector<SketchPrim>& prims, double a, double b, std::vector<V>& out);

// Writes pieces (drawing coordinates) as plain polylines: the first replaces the object in its place
// under its id, the others are appended to the same parent under the smallest free ids. Returns the
// ids in piece order. Refuses a missing parent and empty pieces before any change.
std::vector<std::string> replaceWithPolylines(Project& project, const Shape& shape,
                                              const std::vector<std::vector<V>>& pieces, bool closed = false);

// A new plain polyline element of the document, not yet in its tree, as the write-backs below make it:
// the id, the closed flag, an identity matrix and the piece's points (drawing coordinates).
xmlNode* newPolylineElement(xmlDoc* doc, const std::string& id, std::span<const V> piece, bool closed);

// Writes one piece in place of the object under its id, as replaceWithPolylines does, but leaves the
// changed flag and the reload to the caller, who edits many objects and reloads once. Views of other
// objects stay valid; the object's own view then reads its detached element.
void replaceWithPolylineInPlace(Project& project, const Shape& shape, const std::vector<V>& piece, bool closed);

}  // namespace qv
