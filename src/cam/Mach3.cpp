// Default-argument generator entry, new-operation settings checks, and convex polygon offsets.
#include "cam/Mach3.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cam/AdvancedCAM.h"
#include "platform/CAMError.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Shape.h"
#include "document/Xml.h"
#include "document/NcNumber.h"
#include "geometry/Geometry.h"

namespace qv::Mach3 {

// Forwards generation with fixed defaults, screens new-operation settings, and reduces shapes to
// plain geometry in drawing coordinates: a circle as centre and radius, or a convex polygon moved
// sideways by the tool radius. The functions share no state. Both geometry paths push points
// through the shape's matrix and insist that they land on Z 0. For a shape that is not a round
// circle, one circle reader answers none and the other turns that into an exception, while the
// polygon offset throws on every refusal.
NCProgram generate(const Project& project, const Operation& operation, const CAMRunContext& context) {
    return AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(), CAMDefaultPolicy::useDrawingCache,
                                 CAMOverlapPolicy::reject);
}

void validateSettings(const CAMSettings& s) {
    const double checked[] = {s.depth, s.increment, s.diameter, s.feed, s.plunge, s.spindle, s.clearance, s.tool};
    const bool finite = std::all_of(std::begin(checked), std::end(checked), [](double v) { return std::isfinite(v); });
    // The stock top is Z 0; depth, increment and clearance are judged as G-code writes them.
    using namespace CAMLimits;
    // The quotient comes last, so it is reached only with a finite depth and an accepted
    // increment. Depth -12 at increment 0.5 counts as 24 passes.
    const bool ok = finite && s.depth < 0 && depth.contains(s.depth) && increment.contains(s.increment) &&
                    diameter.contains(s.diameter) && feedRange.contains(s.feed) && feedRange.contains(s.plunge) &&
                    spindleRange.contains(s.spindle) && clearance.contains(s.clearance) &&
                    toolNumberRange.contains(s.tool) && std::floor(s.tool) == s.tool &&
                    -s.depth / s.increment <= maxPasses;
    if (!ok)
        throw CAMError(
            "Sprawdź parametry: głębokość < 0; pozostałe wartości > 0; numer narzędzia całkowity. "
            "Maksymalnie 10 000 przejść.");
}

namespace {

// The scale of a matrix that maps XY onto XY by a rotation (or mirror) and one uniform scale and keeps
// Z apart; none for anything else. Column-major: x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13.
std::optional<double> uniformPlanarScale(const Matrix& m) {
    // X and Y must not leak into Z, nor Z into X and Y. A shift along Z is not tested here;
    // roundCircle catches it on the moved centre.
    if (!isAffine(m) || m[2] != 0 || m[6] != 0 || m[8] != 0 || m[9] != 0) return std::nullopt;
    const double sx = std::hypot(m[0], m[1]), sy = std::hypot(m[4], m[5]);
    if (!(sx > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return std::nullopt;
    const double tolerance = 1e-9 * std::max(sx, sy);
    // The columns must be equally long and perpendicular. Their dot product grows with both
    // lengths, hence the extra factor sy. Columns (0, 2) and (-2, 0) give scale 2; the mirrored
    // (0, 2) and (2, 0) pass too.
    if (std::fabs(sx - sy) > tolerance || std::fabs(m[0] * m[4] + m[1] * m[5]) > tolerance * sy) return std::nullopt;
    return sx;
}

}  // namespace

std::optional<std::pair<V, double>> roundCircle(const Shape& shape) {
    if (shape.kind() != "circle") return std::nullopt;
    const auto centre = shape.center();
    const auto diameter = shape.diameter();
    if (!centre || !diameter || !std::isfinite(*diameter) || !(*diameter > 0)) return std::nullopt;
    const auto m = matrix(shape.node());
    if (!m) return std::nullopt;
    const auto scale = uniformPlanarScale(*m);
    if (!scale) return std::nullopt;
    const V moved = transform(*centre, *m);
    // Negated so that a NaN height also throws.
    if (!(std::fabs(moved.z) <= 1e-8)) throw CAMError("Geometria musi leżeć na Z=0.");
    const double radius = *diameter / 2 * *scale;
    if (!std::isfinite(radius) || !(radius > 0)) return std::nullopt;
    return std::pair{moved, radius};
}

std::pair<V, double> translatedCircle(const Shape& shape) {
    // A centre off Z 0 has already thrown its own message inside roundCircle, so the error below
    // covers only the none result.
    if (const std::optional<std::pair<V, double>> circle = roundCircle(shape)) return *circle;
    throw CAMError(std::string(notRoundCircleMessage));
}

std::vector<V> offsetConvex(const Shape& shape, double radius, bool inside) {
    const std::string kind = shape.kind();
    const auto m = matrix(shape.node());
    if (!shape.closed() || (kind != "pline" && kind != "rect") || !m)
        throw CAMError("Profil wymaga zamkniętego konturu.");
    const CAMError badInput("Nieprawidłowe wierzchołki lub macierz konturu.");
    // The stored text of each point is checked before vertices() is used; a missing b counts as 0.
    if (const xmlNode* pts = child(shape.node(), "pts")) {
        for (const xmlNode* p : elements(pts)) {
            if (!V::parse(stringValue(p))) throw badInput;
            const auto b = parseDouble(attr(p, "b").value_or("0"));
            if (!b || !std::isfinite(*b)) throw badInput;
        }
    }
    if (!isAffine(*m)) throw badInput;

    const std::vector<V> vertices = shape.vertices();
    const bool straight =
        std::all_of(vertices.begin(), vertices.end(), [](const V& v) { return std::fabs(v.bulge) < 1e-12; });
    if (vertices.size() < 3 || vertices.size() > 1000 || !straight)
        throw CAMError(
            "Ten generator profilu obsługuje okręgi i wypukłe wielokąty z odcinków. Kontury z łukami "
            "pozostają do edycji w .cb.");

    std::vector<V> p;
    p.reserve(vertices.size());
    for (const V& v : vertices) p.push_back(transform(v, *m));
    // A repeated closing vertex would form a zero-length edge and be refused as a duplicate below.
    // Dropping it can leave fewer than three points, so the count is tested again.
    if ((p.front() - p.back()).length() < 1e-8) p.pop_back();
    const bool flat = std::all_of(p.begin(), p.end(), [](const V& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::fabs(v.z) <= 1e-8;
    });
    if (p.size() < 3 || !flat) throw CAMError("Kontur musi być płaski na Z=0.");

    const size_t n = p.size();
    auto next = [n](size_t i) { return (i + 1) % n; };
    const double twiceArea = 2 * Geometry::area(p);
    if (!(std::fabs(twiceArea) > 1e-8)) throw CAMError("Kontur ma zerowe pole.");
    // From here the interior lies to the left of every edge; the convexity test and the offset
    // direction both depend on it.
    if (twiceArea < 0) std::reverse(p.begin(), p.end());

    for (size_t i = 0; i < n; ++i) {
        const V edge = p[next(i)] - p[i];
        if (!(edge.length() > 1e-8)) throw CAMError("Kontur ma zduplikowane wierzchołki.");
        // Every vertex must lie left of or on each edge's line, so collinear vertices pass. The
        // work is quadratic, bounded by the 1000-vertex limit.
        for (const V& q : p)
            if (cross(edge, q - p[i]) < -1e-7)
                throw CAMError("Wklęsłe lub przecinające się kontury nie są jeszcze obsługiwane przez generator.");
    }

    // The normals below point left, into the polygon, so a positive d moves edges inwards.
    const double d = inside ? radius : -radius;
    const double farLimit = std::max(100 * radius, 1.0);
    std::vector<V> corners;
    corners.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const V& previous = p[(i + n - 1) % n];
        const V& here = p[i];
        const V& following = p[next(i)];
        const V e1 = (here - previous) * (1 / (here - previous).length());
        const V e2 = (following - here) * (1 / (following - here).length());
        const V n1(-e1.y, e1.x), n2(-e2.y, e2.x);
        const V a1 = here + n1 * d, a2 = here + n2 * d;
        const double turn = cross(e1, e2);
        // Intersects the two shifted edge lines. At (10, 0), turning from +X to +Y with d = 2, a1
        // is (10, 2), a2 is (8, 0), the cross product is -2 and the corner is (8, 2). Nearly
        // parallel edges would divide by almost zero, so a1 is used directly.
        V corner = std::fabs(turn) >= 1e-9 ? a1 + e1 * (cross(a2 - a1, e2) / turn) : a1;
        corner.z = here.z;
        if (!std::isfinite(corner.x) || !std::isfinite(corner.y) || (corner - here).length() >= farLimit)
            throw CAMError("Zbyt ostry narożnik konturu.");
        corners.push_back(corner);
    }
    if (!inside) return corners;

    for (const V& q : corners) {
        for (size_t i = 0; i < n; ++i) {
            const V edge = p[next(i)] - p[i];
            // Signed distance from the edge line. In a 20 × 6 rectangle with radius 4, the corner
            // (4, 4) is only 2 from the top edge and is refused.
            if (cross(edge, q - p[i]) / edge.length() < radius - 1e-7)
                throw CAMError("Narzędzie nie mieści się wewnątrz konturu.");
        }
    }
    // Catches an offset that collapses to a line: a 20 × 8 rectangle with radius 4 passes every
    // distance test but leaves zero area. The test needs counter-clockwise corners, so the
    // reversal must follow it.
    if (!(2 * Geometry::area(corners) > 1e-7)) throw CAMError("Narzędzie jest zbyt duże.");
    std::reverse(corners.begin(), corners.end());
    return corners;
}

}  // namespace qv::Mach3
