// What dimensions a shape offers, measured from its current geometry, and which of them are shown.
#include "constraints/DimensionOptions.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "document/DimensionMarker.h"
#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "platform/CAMError.h"
#include "sketch/Fillet.h"
#include "sketch/VertexEditing.h"

namespace qv {

namespace {

// Measures the dimensions a shape offers and picks the ones its stored markers ask for. A shape's
// own options require a flat XY matrix; after that check a circle yields diameter and radius, and
// other shapes go through their vertices. Link options are measured between the centres of two
// shapes instead. The key text joins the two sides: a marker holds a key and an offset, while the
// value is measured again from the present geometry on each call. Changing the text of a key here
// would cut existing markers off from their options.
constexpr std::string_view notFlatMessage = "Wymiarowanie wymaga płaskiej geometrii XY.";

// Z is ignored, so two points directly above each other are at distance 0.
double planar(const V& a, const V& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The vertex is the centre of a circle or the corner of an angle; the length and extent dimensions
// built here leave it at its default.
CADDimension dimension(std::string key, std::string title, DimensionKind kind, V a, V b, double value,
                       V vertex = V()) {
    CADDimension d;
    d.key = std::move(key);
    d.title = std::move(title);
    d.kind = kind;
    d.a = a;
    d.b = b;
    d.vertex = vertex;
    d.value = value;
    return d;
}

// The length of a straight segment and, when it is slanted, its horizontal and vertical extent.
void addSegment(std::vector<CADDimension>& options, size_t n, const V& a, const V& b) {
    // Keys count from 0 and titles from 1: segment 0 gets the key "edge:0" and the title "Odcinek
    // 1".
    const std::string number = std::to_string(n);
    const std::string shown = std::to_string(n + 1);
    options.push_back(dimension("edge:" + number, "Odcinek " + shown + " — długość", DimensionKind::aligned, a, b,
                                planar(a, b)));
    // A segment from (0, 0) to (30, 40) offers the length 50, ΔX 30 and ΔY 40. One parallel to an
    // axis offers its length alone, since one extent would be 0 and the other would repeat the
    // length.
    const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    if (dx > 1e-9 && dy > 1e-9) {
        options.push_back(dimension("hedge:" + number, "Odcinek " + shown + " — poziomo (ΔX)",
                                    DimensionKind::horizontal, a, b, dx));
        options.push_back(dimension("vedge:" + number, "Odcinek " + shown + " — pionowo (ΔY)",
                                    DimensionKind::vertical, a, b, dy));
    }
}

std::vector<CADDimension> circleOptions(const Shape& shape, const Matrix& m, const V& c, double d) {
    // These are the lengths of the transformed X and Y axes, that is, the scale along each.
    const double s = std::hypot(m[0], m[1]);
    const double sy = std::hypot(m[4], m[5]);
    // A circle stays a circle when both axes scale alike and remain perpendicular, within a
    // relative 1e-8. Scales 2 and 2 pass, and a diameter of 20 is then reported as 40; scales 2
    // and 1 are refused. The comparisons are negated so that a NaN is refused too.
    if (!(s > 1e-9) || !(std::fabs(sy - s) < s * 1e-8) || !(std::fabs(m[0] * m[4] + m[1] * m[5]) < s * s * 1e-8))
        throw CAMError("Obiekt po nierównomiernym skalowaniu jest elipsą. Wymiar średnicy wymaga okręgu.");
    (void)shape;
    const V centre = transform(c, m);
    // The end points lie on the circle's local X axis, so the dimension line turns with a rotated
    // shape.
    const V right = transform(c + V(d / 2, 0), m);
    return {dimension("diameter", "Średnica Ø", DimensionKind::diameter, transform(c - V(d / 2, 0), m), right, s * d,
                      centre),
            dimension("radius", "Promień R", DimensionKind::radius, centre, right, s * d / 2, centre)};
}

std::vector<CADDimension> contourOptions(const Project& project, const Shape& shape) {
    const std::vector<VertexHandle> handles = vertexHandles(project, shape.id());
    const size_t n = handles.size();
    const bool closed = shape.closed();
    // The test for 0 comes first because n is unsigned and n - 1 would wrap to a huge count.
    const size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
    std::vector<CADDimension> options;
    const bool arcs = std::any_of(handles.begin(), handles.end(),
                                  [](const VertexHandle& h) { return std::fabs(h.local.bulge) >= 1e-12; });
    // With an arc in the contour, angles and the rectangle's width and height are not offered.
    // Straight segments keep their own index i, so "edge:2" names the same segment whether or not
    // a neighbour is an arc.
    if (arcs) {
        for (size_t i = 0; i < segments; ++i)
            if (std::fabs(handles[i].local.bulge) < 1e-12) addSegment(options, i, handles[i].world, handles[(i + 1) % n].world);
        for (CADDimension& arc : arcDimensionOptions(project, shape)) options.push_back(std::move(arc));
        return options;
    }
    // A single vertex would otherwise give a closed contour one segment from the vertex to itself.
    if (n < 2) return options;
    for (size_t i = 0; i < segments; ++i) addSegment(options, i, handles[i].world, handles[(i + 1) % n].world);
    if (n >= 3) {
        // The two ends of an open contour have one neighbour each and so no angle; a closed
        // contour has an angle at each vertex.
        const size_t first = closed ? 0 : 1;
        const size_t last = closed ? n : n - 1;
        for (size_t k = first; k < last; ++k) {
            const V& corner = handles[k].world;
            // Adding n before subtracting keeps the unsigned index from wrapping: with n = 4 and k
            // = 0 it gives 3, the last vertex.
            const V& previous = handles[(k + n - 1) % n].world;
            const V& next = handles[(k + 1) % n].world;
            const V u = previous - corner, w = next - corner;
            // A neighbour lying on the corner gives no direction to measure from, so that corner
            // is skipped.
            if (!(u.length() > 1e-9) || !(w.length() > 1e-9)) continue;
            // Taking the absolute value gives the angle between the two sides, from 0 to 180.
            // Sides (10, 0) and (0, 10) have cross product 100 and dot product 0, hence 90; a
            // corner of 270 degrees on the inside is also shown as 90.
            const double degrees = std::fabs(std::atan2(cross(u, w), u.x * w.x + u.y * w.y)) * 180 / std::numbers::pi;
            // Sides that fold back on each other or run straight on are left out.
            if (degrees > 1e-6 && degrees < 179.999999)
                options.push_back(dimension("angle:" + std::to_string(k), "Kąt przy wierzchołku " + std::to_string(k + 1),
                                            DimensionKind::angle, V(previous.x, previous.y, previous.z),
                                            V(next.x, next.y, next.z), degrees, V(corner.x, corner.y, corner.z)));
        }
    }
    if (closed && n == 4) {
        const V& p0 = handles[0].world;
        const V& p1 = handles[1].world;
        const V& p2 = handles[2].world;
        const V& p3 = handles[3].world;
        const V J = p1 - p0, L = p3 - p0;
        const double j = J.length(), l = L.length();
        // The first test bounds the cosine at p0, the second asks that p2 closes the
        // parallelogram. For corners (10, 20), (70, 20), (70, 60), (10, 60), J is (60, 0) and L is
        // (0, 40), so p0 + J + L is (70, 60), which is p2. Width means the side from p0 to p1,
        // whichever way it points.
        if (j > 1e-9 && l > 1e-9 && std::fabs(J.x * L.x + J.y * L.y) < j * l * 1e-8 &&
            planar(p2, p0 + J + L) < std::max(j, l) * 1e-8) {
            // Put in front of the edge options, which stay in the list, so "width" and "edge:0"
            // report the same length.
            options.insert(options.begin(),
                           {dimension("width", "Szerokość prostokąta", DimensionKind::aligned, p0, p1, j),
                            dimension("height", "Wysokość prostokąta", DimensionKind::aligned, p0, p3, l)});
        }
    }
    return options;
}

}  // namespace

std::vector<CADDimension> dimensionOptions(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) throw CAMError(std::string(notFlatMessage));
    const std::optional<Matrix> m = matrix(shape->node());
    if (!m) throw CAMError(std::string(notFlatMessage));
    const Matrix& t = *m;
    for (double value : t)
        if (!std::isfinite(value)) throw CAMError(std::string(notFlatMessage));
    // Compared with exact zero, not a tolerance. Entries 2, 6, 8 and 9 would mix Z with X and Y;
    // entries 10, 12, 13 and 14 are not tested beyond being finite, so a moved shape passes.
    for (int i : {2, 6, 8, 9, 3, 7, 11})
        if (t[static_cast<size_t>(i)] != 0) throw CAMError(std::string(notFlatMessage));
    if (t[15] != 1) throw CAMError(std::string(notFlatMessage));
    if (shape->kind() == "circle") {
        const auto c = shape->center();
        const auto d = shape->diameter();
        // A circle without a centre or a positive finite diameter goes on to contourOptions like
        // the other kinds.
        if (c && d && std::isfinite(*d) && *d > 0) return circleOptions(*shape, t, *c, *d);
    }
    return contourOptions(project, *shape);
}

std::optional<CADDimension> dimensionOption(const Project& project, const std::string& id, const std::string& key) {
    std::vector<CADDimension> options;
    // A key that names an anchor shape is measured between two centres, so it does not need the
    // flat-matrix check.
    if (const auto anchor = Project::linkAnchor(key)) {
        options = linkDimensionOptions(project, id, *anchor);
    } else {
        try {
            options = dimensionOptions(project, id);
        } catch (const CAMError&) {
            // A shape that cannot be dimensioned counts as not having the option, so the caller
            // gets an empty result instead of the error.
            return std::nullopt;
        }
    }
    for (CADDimension& option : options)
        if (option.key == key) return std::move(option);
    return std::nullopt;
}

std::vector<CADDimension> visibleDimensions(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return {};
    // A key stored more than once keeps its first position but takes its last marker. Markers
    // "edge:0", "angle:1", "edge:0" give the order "edge:0", "angle:1", with the offset of the
    // third marker used for "edge:0".
    std::vector<std::string> order;
    std::map<std::string, DimensionMarker> last;
    for (const MarkerNode& marker : markerNodes(shape->node())) {
        if (!last.contains(marker.marker.key)) order.push_back(marker.marker.key);
        last.insert_or_assign(marker.marker.key, marker.marker);
    }
    if (order.empty()) return {};
    std::vector<CADDimension> options;
    try {
        // Measured once for all of the shape's own keys; link keys are resolved one by one in the
        // loop below.
        options = dimensionOptions(project, id);
    } catch (const CAMError&) {
        // The shape's own dimensions drop out, but link dimensions can still be resolved and
        // shown.
        options.clear();
    }
    std::vector<CADDimension> shown;
    for (const std::string& key : order) {
        std::optional<CADDimension> resolved;
        if (Project::linkAnchor(key)) {
            resolved = dimensionOption(project, id, key);
        } else {
            for (const CADDimension& option : options)
                if (option.key == key) {
                    resolved = option;
                    break;
                }
        }
        // A key with no matching option is passed over and its marker stays in place. This covers
        // constraint keys as well as, say, "angle:5" on a contour that now has four vertices.
        if (!resolved) continue;
        // The offset is the one thing taken from the marker; points and value come from the fresh
        // measurement.
        resolved->offset = last.at(key).offset;
        shown.push_back(std::move(*resolved));
    }
    return shown;
}

std::vector<CADDimension> linkDimensionOptions(const Project& project, const std::string& id, const std::string& anchor) {
    if (id == anchor) return {};
    const std::optional<V> A = centrePoint(project, anchor);
    const std::optional<V> P = centrePoint(project, id);
    if (!A || !P) return {};
    const double distance = planar(*A, *P);
    // Coincident centres give no direction for a dimension line, so nothing is offered; the
    // negated test also catches NaN.
    if (!(distance > 1e-9)) return {};
    std::vector<CADDimension> options;
    // The key names the anchor and not id, because visibleDimensions reads it from a marker on the
    // shape id.
    options.push_back(dimension("link:" + anchor, "Odległość środków (#" + anchor + " → #" + id + ")",
                                DimensionKind::aligned, *A, *P, distance));
    // Each extent is tested by itself, unlike in addSegment. Centres (10, 20) and (40, 60) give
    // 50, 30 and 40; centres at the same height still offer the X distance beside the equal direct
    // one.
    if (std::fabs(P->x - A->x) > 1e-9)
        options.push_back(dimension("hlink:" + anchor, "Odległość środków w X", DimensionKind::horizontal, *A, *P,
                                    std::fabs(P->x - A->x)));
    if (std::fabs(P->y - A->y) > 1e-9)
        options.push_back(dimension("vlink:" + anchor, "Odległość środków w Y", DimensionKind::vertical, *A, *P,
                                    std::fabs(P->y - A->y)));
    return options;
}

std::optional<V> centrePoint(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    const std::optional<Matrix> m = matrix(shape->node());
    if (!m) return std::nullopt;
    if (shape->kind() == "circle") {
        if (const auto c = shape->center()) {
            const V p = transform(*c, *m);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
            // Z is dropped here, so link distances are measured in the XY plane.
            return V(p.x, p.y);
        }
    }
    // Other shapes, and a circle whose centre cannot be read, use the middle of their bounding
    // box.
    const std::optional<Bounds> box = bounds(*shape);
    if (!box) return std::nullopt;
    return box->centre();
}

}  // namespace qv
