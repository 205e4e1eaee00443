// Fillets of polyline corners, arc radius changes and the radius dimensions of polyline arcs.
#include "sketch/Fillet.h"

#include <libxml/tree.h>

#include <cmath>
#include <optional>

#include "document/ConstraintKeys.h"
#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "sketch/EditablePolyline.h"
#include "sketch/FilletGeometry.h"
#include "sketch/SketchPlane.h"
#include "sketch/TrialCopy.h"

namespace qv {

namespace {

void requireRadius(double radius) {
    // Both limits are exclusive, and the radius is still in drawing millimetres here.
    if (!std::isfinite(radius) || !(radius > 1e-6) || !(radius < 1e6)) throw CAMError("Promień musi być dodatni.");
}

bool straight(const V& v) { return std::fabs(v.bulge) < 1e-12; }

using SketchPlane::planarDistance;

// A tangent point with the z of the vertex it replaces.
V withZ(const V& p, double z, double bulge) { return V(p.x, p.y, z, bulge); }

}  // namespace

// Replaces the corner vertex by the two tangent points of the arc. All work happens on a trial
// copy, so an exception before the final copy back leaves the project as it was.
void filletCorner(Project& project, const std::string& id, int index, double radius) {
    requireRadius(radius);
    Project scratch = trialCopy(project);
    const SketchPolyline view = sketchPolyline(scratch, id);
    const std::vector<V>& v = view.vertices;
    const int n = static_cast<int>(v.size());
    const bool closed = view.shape.closed();
    // In an open line the first and last vertex have only one neighbour: with five vertices,
    // indices 1 to 3 are accepted. A closed contour accepts 0 to 4.
    if (closed ? (index < 0 || index >= n) : (index <= 0 || index >= n - 1)) {
        if (closed) throw CAMError("Nieprawidłowy narożnik.");
        throw CAMError("Końca otwartej linii nie można zaokrąglić — wybierz narożnik między dwoma odcinkami.");
    }
    const int prev = (index + n - 1) % n;
    const int next = (index + 1) % n;
    // A vertex carries the bulge of the segment that starts at it, so these two bulges describe
    // the segments into and out of the corner.
    if (!straight(v[static_cast<size_t>(prev)]) || !straight(v[static_cast<size_t>(index)]))
        throw CAMError("Zaokrąglenie wymaga dwóch prostych odcinków przy narożniku.");
    const V& corner = v[static_cast<size_t>(index)];
    // The vertices are in element units, so the radius is converted first: 10 mm at scale 2
    // becomes 5.
    const FilletPoints f =
        filletPoints(v[static_cast<size_t>(prev)], corner, v[static_cast<size_t>(next)], radius / view.scale, view.scale);

    std::vector<V> edited;
    edited.reserve(v.size() + 1);
    edited.insert(edited.end(), v.begin(), v.begin() + index);
    // The first tangent point takes over the corner's index, which makes the arc segment number
    // index.
    edited.push_back(withZ(f.first, corner.z, f.bulge));
    // An arc that ends on the next vertex runs straight on to it.
    long long shift = 1;
    // shift is the number of vertices gained. Rounding corner 1 of a square normally gives five
    // vertices, and old vertices 2 and 3 become 3 and 4; with shift 0 they keep their numbers.
    if (planarDistance(f.second, v[static_cast<size_t>(next)]) <= 1e-9) {
        shift = 0;
    } else {
        edited.push_back(withZ(f.second, corner.z, 0));
    }
    // Here the arc would start on the previous vertex and leave a segment of no length before it,
    // so this end is refused rather than merged.
    if (planarDistance(f.first, v[static_cast<size_t>(prev)]) <= 1e-9)
        throw CAMError("Promień zużywa cały poprzedni odcinek. Wpisz mniejszy promień.");
    edited.insert(edited.end(), v.begin() + index + 1, v.end());

    writeSketchPolyline(scratch, id, edited, view.explicitClosure,
                        [&](const std::string& key) { return remapSketchKey(key, index, shift); });
    // The write replaced the element and reloaded the copy, so the shape has to be looked up
    // again; the one in view is no longer valid.
    xmlNode* element = scratch.shape(id)->node();
    for (const std::string& key : {"arc:" + std::to_string(index), "ctan:" + std::to_string(index)}) {
        const std::string text = DimensionMarker(key, std::nullopt).comment();
        bool present = false;
        for (xmlNode* c = element->children; c; c = c->next)
            present = present || (c->type == XML_COMMENT_NODE && commentText(c) == text);
        if (!present) appendComment(element, text);
    }

    copyShapeBack(project, scratch, id, "Brak obiektu.");
}

// Recovers the sharp corner by extending the two straight neighbours until they meet, then fillets
// it again with the new radius. The vertex count stays the same, so marker keys are kept
// unchanged.
void setArcRadius(Project& project, const std::string& id, int index, double radius) {
    requireRadius(radius);
    const SketchPolyline view = sketchPolyline(project, id);
    std::vector<V> v = view.vertices;
    const int n = static_cast<int>(v.size());
    const bool closed = view.shape.closed();
    // A closed contour of three vertices is enough because P and Q below may be the same vertex.
    if (!(n > 3 || (n == 3 && closed))) throw CAMError("Za mało punktów.");
    // An index outside the contour names no arc at all.
    if (closed ? (index < 0 || index >= n) : (index <= 0 || index + 2 >= n))
        throw CAMError("Ten łuk nie leży między dwoma odcinkami — zmień go uchwytami.");
    // Wraps on both sides, so at(-1) is the last vertex. It returns a reference into v, which is
    // why the four points below are copied before two of them are overwritten.
    auto at = [&](int i) -> V& { return v[static_cast<size_t>(((i % n) + n) % n)]; };
    if (!straight(at(index - 1)) || !straight(at(index + 1)))
        throw CAMError("Promień można zmienić dla łuku stycznego między dwoma prostymi odcinkami (zaokrąglenie).");
    const V P = at(index - 1), S = at(index), E = at(index + 1), Q = at(index + 2);
    const V d1 = S - P, d2 = Q - E;
    const double c = cross(d1, d2);
    if (std::fabs(c) <= 1e-12) throw CAMError("Sąsiednie odcinki są równoległe.");
    // With P (0,0), S (8,0), E (10,2) and Q (10,10), the cross products are 80 and 64, so K is P +
    // 1.25 * d1 = (10,0).
    const V K = P + d1 * (cross(E - P, d2) / c);
    const FilletPoints f = filletPoints(P, K, Q, radius / view.scale, view.scale);
    if (!(planarDistance(f.first, P) > 1e-9) || !(planarDistance(f.second, Q) > 1e-9))
        throw CAMError("Promień zużywa cały sąsiedni odcinek. Wpisz mniejszy promień.");
    at(index) = withZ(f.first, S.z, f.bulge);
    at(index + 1) = withZ(f.second, E.z, 0);
    writeSketchPolyline(project, id, v, view.explicitClosure, [](const std::string& key) { return key; });
}

// Offers one radius dimension per arc segment. An object that sketchPolyline refuses gives an
// empty list instead of an error.
std::vector<CADDimension> arcDimensionOptions(const Project& project, const Shape& shape) {
    const std::optional<Matrix> m = matrix(shape.node());
    if (!m) return {};
    std::optional<SketchPolyline> view;
    try {
        view = sketchPolyline(project, shape.id());
    } catch (const CAMError&) {
        return {};
    }
    const std::vector<V>& v = view->vertices;
    const size_t n = v.size();
    // The last vertex of an open line starts no segment, so a bulge stored there is ignored.
    const size_t segments = view->shape.closed() ? n : n - 1;
    std::vector<CADDimension> options;
    for (size_t i = 0; i < segments; ++i) {
        const V& A = v[i];
        const V& B = v[(i + 1) % n];
        const double b = A.bulge;
        // The centre formula divides by the bulge, so straight segments must be skipped before it.
        if (!(std::fabs(b) > 1e-12) || !(planarDistance(A, B) > 1e-9)) continue;
        // The centre lies on the chord's perpendicular bisector. For A (1,0), B (0,1) and b =
        // 0.41421 the factor is 0.5, which moves the midpoint (0.5,0.5) by (-0.5,-0.5) to (0,0).
        const V centre = (A + B) * 0.5 + V(-(B.y - A.y), B.x - A.x) * ((1 - b * b) / (4 * b));
        const double R = planarDistance(A, centre);
        // The bulge is the tangent of a quarter of the sweep, so 2 * atan(b) is half of it: 45
        // degrees in that example, which puts middle halfway along the arc.
        const double phi = std::atan2(A.y - centre.y, A.x - centre.x) + 2 * std::atan(b);
        const V middle = centre + V(R * std::cos(phi), R * std::sin(phi));
        CADDimension dimension;
        dimension.key = "arc:" + std::to_string(i);
        dimension.title = "Łuk " + std::to_string(i + 1) + " — promień";
        dimension.kind = DimensionKind::radius;
        dimension.a = transform(centre, *m);
        dimension.b = transform(middle, *m);
        dimension.vertex = transform(centre, *m);
        // The points go through the matrix, but R was measured in element units and needs the
        // scale to become millimetres.
        dimension.value = R * view->scale;
        options.push_back(dimension);
    }
    return options;
}

}  // namespace qv
