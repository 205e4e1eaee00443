// The source contour and the tool ring on which holding tabs are placed and measured.
#include "cam/HoldingTabContours.h"

#include <algorithm>
#include <cmath>

#include "platform/CAMError.h"
#include "document/Matrix.h"
#include "document/Shape.h"
#include "geometry/Geometry.h"

namespace qv {

namespace {

// Prepares two outlines for placing holding tabs by arc length: the drawn source contour, with its
// lines and arcs kept exact, and the tool ring, a closed polyline. Both constructors check the
// geometry and store segment lengths or running distances, which their at() methods then walk to
// find a position. The source contour is measured in object coordinates and carried over by the
// matrix, so its constructor first insists on a similarity. It also records the winding, which
// at() needs to point the normal outwards.
bool finitePosition(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Shear, unequal axis scales and any perspective or Z coupling of the plane are refused: arc lengths
// and normals only carry over under a similarity.
void requireSimilarity(const Matrix& m) {
    // The lengths of the images of the X and Y axes. They must be equal and perpendicular to each
    // other; a mirrored matrix passes, since only the size of the scales is compared.
    const double s = std::hypot(m[0], m[1]);
    const double g = std::hypot(m[4], m[5]);
    const bool similar = s > 1e-12 && std::fabs(s - g) < std::max(s, g) * 1e-9 &&
                         std::fabs(m[0] * m[4] + m[1] * m[5]) < s * g * 1e-9 && m[2] == 0 && m[6] == 0 &&
                         m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
    if (!similar) throw CAMError("Mostki nie obsługują niejednorodnej skali ani pochylenia geometrii.");
}

// The outline in object coordinates; a circle becomes two counter-clockwise half circles starting at
// its rightmost point.
std::vector<V> sourceVertices(const Shape& source) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1 makes a half circle. A circle
    // without a usable centre or diameter falls through to its vertices.
    if (source.kind() == "circle") {
        auto c = source.center();
        auto d = source.diameter();
        if (c && d && std::isfinite(*d) && *d > 0)
            return {V(c->x + *d / 2, c->y, c->z, 1), V(c->x - *d / 2, c->y, c->z, 1)};
    }
    std::vector<V> vertices = source.vertices();
    // A repeated closing vertex is dropped, because the segment loop joins the last vertex to the
    // first by itself.
    if (vertices.size() >= 3 && (vertices.back() - vertices.front()).length() <= 1e-10) vertices.pop_back();
    return vertices;
}

}  // namespace

// Every refusal names the shape (objectMessage).
TabSourceContour::TabSourceContour(const Shape& source) try : id(source.id()) {
    auto m = source.closed() ? qv::matrix(source.node()) : std::nullopt;
    if (!m) throw CAMError("Mostki wymagają zamkniętego płaskiego konturu.");
    matrix = *m;
    requireSimilarity(matrix);

    const std::vector<V> vertices = sourceVertices(source);
    if (vertices.size() < 2) throw CAMError("Nieprawidłowa geometria mostków.");
    for (const V& v : vertices)
        if (!finitePosition(v) || !std::isfinite(v.bulge) || std::fabs(v.bulge) >= 1e6)
            throw CAMError("Nieprawidłowa geometria mostków.");

    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const V& a = vertices[i];
        const V& b = vertices[(i + 1) % n];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double chord = std::hypot(dx, dy);
        // Coinciding vertices give no segment, so at() has no zero length to divide by.
        if (chord < 1e-12) continue;
        const double bulge = a.bulge;
        TabSourceSegment segment;
        segment.a = a;
        segment.b = b;
        if (std::fabs(bulge) < 1e-12) {
            segment.length = chord;
        } else {
            const BulgeArc arc = bulgeArc(a, b);
            if (!std::isfinite(arc.radius) || !(arc.radius > 0)) throw CAMError("Nieprawidłowy łuk mostka.");
            segment.center = arc.centre;
            segment.sweep = arc.sweep;
            // Arc length is angle times radius: a half circle of radius 5 gives 15.708.
            segment.length = std::fabs(segment.sweep) * arc.radius;
            segment.startAngle = arc.start;
        }
        segments.push_back(segment);
        localLength += segment.length;
    }
    if (segments.empty() || !std::isfinite(localLength) || !(localLength > 1e-8))
        throw CAMError("Kontur mostków ma zerową długość.");

    const std::vector<V> sampled = source.sampled();
    if (sampled.size() < 3) throw CAMError("Kontur mostków musi leżeć na Z=0.");
    for (const V& p : sampled)
        if (!(std::fabs(p.z) < 1e-7)) throw CAMError("Kontur mostków musi leżeć na Z=0.");
    // The sign of the area gives the winding: negative is clockwise. An area near zero would leave
    // the outer side undefined, so it is refused.
    const double twiceArea = 2 * Geometry::area(sampled);
    if (!(std::fabs(twiceArea) > 1e-7)) throw CAMError("Kontur mostków ma zerowe pole.");

    // Under a similarity one factor scales every length: a local length of 10 with axis scale 2
    // becomes 20.
    length = localLength * std::hypot(matrix[0], matrix[1]);
    clockwise = twiceArea < 0;
} catch (const CAMError& error) {
    // Uses source.id() rather than the member id, because members are already destroyed when a
    // constructor's function-level handler runs.
    throw CAMError(objectMessage(error.message(), source.id()));
}

TabSourceContour::Sample TabSourceContour::at(double fraction) const {
    double remaining = fraction * localLength;
    size_t index = 0;
    // Stops at the last segment at the latest, so a fraction above 1 ends up on its end point
    // through the clamp of u below.
    while (index + 1 < segments.size() && segments[index].length < remaining) {
        remaining -= segments[index].length;
        ++index;
    }
    const TabSourceSegment& s = segments[index];
    const double u = std::clamp(remaining / s.length, 0.0, 1.0);

    V local;
    double tx = 0;
    double ty = 0;
    if (!s.center) {
        local = s.a + (s.b - s.a) * u;
        const double chord = std::max(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 1e-15);
        tx = (s.b.x - s.a.x) / chord;
        ty = (s.b.y - s.a.y) / chord;
    } else {
        const double angle = s.startAngle + u * s.sweep;
        const double radius = (s.a - *s.center).length();
        local = V(s.center->x + radius * std::cos(angle), s.center->y + radius * std::sin(angle),
                  s.a.z + u * (s.b.z - s.a.z));
        // The tangent follows the direction of travel, so it flips for a clockwise arc.
        const double sigma = s.sweep >= 0 ? 1 : -1;
        tx = -sigma * std::sin(angle);
        ty = sigma * std::cos(angle);
    }

    // Directions take the matrix's linear part only.
    const double dx = tx * matrix[0] + ty * matrix[4];
    const double dy = tx * matrix[1] + ty * matrix[5];
    const double norm = std::hypot(dx, dy);
    const double ux = dx / norm;
    const double uy = dy / norm;
    // The outward normal lies to the right of travel on a counter-clockwise contour: a bottom edge
    // running along +X gives (0, -1). On a clockwise one it lies to the left.
    const V normal = clockwise ? V(-uy, ux) : V(uy, -ux);
    return {transform(local, matrix), normal};
}

TabToolContour::TabToolContour(const std::vector<V>& ring) {
    if (ring.size() < 2) throw CAMError("Nieprawidłowy kontur ścieżki dla mostków.");
    size_t count = ring.size();
    // The closing point is left out, since the ring closes through the modulo index; three other
    // points must remain.
    if ((ring.back() - ring.front()).length() <= 1e-9) --count;
    if (count < 3) throw CAMError("Nieprawidłowy kontur ścieżki dla mostków.");
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(ring[i].x) || !std::isfinite(ring[i].y))
            throw CAMError("Nieprawidłowy kontur ścieżki dla mostków.");

    for (size_t i = 0; i < count; ++i) {
        // Compared with the last point kept, not the previous input point, so a run of tiny steps
        // cannot slip through unnoticed.
        if (!points.empty() && (ring[i] - points.back()).length() <= 1e-10) continue;
        points.push_back(V(ring[i].x, ring[i].y, ring[i].z));
    }
    if (points.size() < 3) throw CAMError("Ścieżka mostków ma za mało punktów.");

    const size_t n = points.size();
    distances.reserve(n + 1);
    distances.push_back(0);
    // One more distance than points: the last entry includes the closing edge and equals the
    // total.
    for (size_t k = 0; k < n; ++k) distances.push_back(distances.back() + (points[(k + 1) % n] - points[k]).length());
    total = distances.back();
    if (!std::isfinite(total) || !(total > 1e-7)) throw CAMError("Ścieżka mostków ma zerową długość.");
}

V TabToolContour::at(double distance) const {
    distance = std::clamp(distance, 0.0, total);
    const size_t n = points.size();
    // The first segment k whose end distance d(k+1) is at least the distance.
    const auto end = std::lower_bound(distances.begin() + 1, distances.end(), distance);
    // On a corner the earlier segment is chosen: with distances 0, 10, 20 a distance of 10 gives k
    // = 0 and u = 1, which returns the second point exactly.
    const size_t k = std::min(static_cast<size_t>(end - distances.begin()) - 1, n - 1);
    const double u = std::clamp((distance - distances[k]) / std::max(distances[k + 1] - distances[k], 1e-15), 0.0, 1.0);
    const V& a = points[k];
    const V& b = points[(k + 1) % n];
    if (u <= 0) return a;
    if (u >= 1) return b;  // exactly, so that the total closes on the first point
    return a + (b - a) * u;
}

}  // namespace qv
