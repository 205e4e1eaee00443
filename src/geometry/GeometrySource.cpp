// The contour readers of the toolpath generator: a drawing object's closed flat contour and its
// engraving line, with circles and bulge arcs sampled within the kernel's chord tolerance.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/CAMError.h"
#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/NumberText.h"
#include "document/Shape.h"
#include "document/Xml.h"
#include "geometry/Geometry.h"
#include "document/PolylineKinds.h"

namespace qv::Geometry {

namespace {

constexpr double degree = std::numbers::pi / 180;

// The object's matrix when it exists and is affine.
std::optional<Matrix> affineMatrix(const ContourSource& shape) {
    std::optional<Matrix> m = matrix(shape.node);
    if (!m || !isAffine(*m)) return std::nullopt;
    return m;
}

// The angular step that keeps the chord error of radius r within tol, at most cap radians.
double chordStep(double r, double tol, double cap) {
    const double step = 2 * std::acos(std::clamp(1 - tol / r, -1.0, 1.0));
    return step >= cap ? cap : step;
}

// The points of the bulge segment from a to b after a: i = 1 ... n on the arc (the last on b's angle),
// z running from a.z to b.z; b alone for a straight segment. tol is the chord tolerance.
void sampleArc(const V& a, const V& b, double tol, const std::string& id, std::vector<V>& out) {
    const double bulge = a.bulge;
    if (!std::isfinite(bulge) || std::fabs(bulge) >= 1000000) throw CAMError("Nieprawidłowy łuk #" + id + ".");
    if (std::fabs(bulge) < 1e-12) {
        out.push_back(b);
        return;
    }
    const V c = b - a;
    if (c.length() <= 1e-9) throw CAMError("Łuk o zerowej cięciwie.");
    const BulgeArc arc = bulgeArc(a, b);
    const double radius = arc.radius, sweep = arc.sweep;
    const double step = chordStep(radius, tol, 10 * degree);
    if (step < 10 * degree && step <= 1e-8) throw CAMError("Łuk przekracza dokładność silnika.");
    const double count = std::ceil(std::fabs(sweep) / step);
    // An arc too large for doubles has no centre or radius to sample around.
    if (!std::isfinite(radius) || !std::isfinite(count)) throw CAMError("Nieprawidłowy łuk #" + id + ".");
    if (count >= 100001)
        throw CAMError("Łuk #" + id + " wymaga ponad 100 000 punktów (limit jednego łuku). Zmniejsz jego promień.");
    const int n = std::max(1, static_cast<int>(count));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const V p = arc.at(t);
        out.emplace_back(p.x, p.y, a.z + (b.z - a.z) * t);
    }
}

// Maps points through the matrix; every result must be finite and on Z=0 (else message) and below
// 10,000,000 mm.
std::vector<V> placed(const std::vector<V>& points, const Matrix& m, const char* message) {
    std::vector<V> out;
    out.reserve(points.size());
    for (const V& p : points) {
        const V q = transform(p, m);
        if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::fabs(q.z) < 1e-7)) throw CAMError(message);
        if (!(std::fabs(q.x) < maxCoordinate && std::fabs(q.y) < maxCoordinate))
            throw CAMError("Współrzędne i wymiary muszą być mniejsze niż 10 000 000 mm.");
        out.push_back(q);
    }
    return out;
}

std::vector<V> circlePoints(const ContourSource& shape, double tol) {
    if (!shape.center || !shape.diameter || !std::isfinite(*shape.diameter) || *shape.diameter <= 0)
        throw CAMError("Nieprawidłowy okrąg.");
    const V c = *shape.center;
    const double r = *shape.diameter / 2;
    const double step = chordStep(r, tol, 7.5 * degree);
    if (step < 7.5 * degree && step <= 1e-8) throw CAMError("Okrąg przekracza dokładność silnika.");
    const double count = std::max(std::ceil(2 * std::numbers::pi / step), 48.0);
    if (!(count <= 100000))
        throw CAMError("Okrąg #" + shape.id +
                       " wymaga ponad 100 000 punktów (limit jednego okręgu). Zmniejsz jego średnicę.");
    const int n = static_cast<int>(count);
    std::vector<V> points;
    points.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const double angle = 2 * std::numbers::pi * j / n;
        points.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle), c.z);
    }
    return points;
}

// Every point element of the object's `pts` must read as a coordinate with a finite bulge.
void checkPointElements(const ContourSource& shape) {
    const xmlNode* pts = child(shape.node, "pts");
    if (!pts) return;
    for (const xmlNode* p : elements(pts)) {
        const std::optional<double> bulge = parseDouble(attr(p, "b").value_or("0"));
        if (!V::parse(vertexCoordinateText(p)) || !bulge || !std::isfinite(*bulge))
            throw CAMError("Nieprawidłowy punkt konturu #" + shape.id + ".");
    }
}

std::vector<V> polylinePoints(const ContourSource& shape, double tol) {
    checkPointElements(shape);
    const std::vector<V>& v = shape.vertices;
    if (v.size() < 3) throw CAMError("Za mało punktów konturu.");
    std::vector<V> points{v[0]};
    for (size_t i = 0; i < v.size(); ++i) sampleArc(v[i], v[(i + 1) % v.size()], tol, shape.id, points);
    if (std::hypot(points.back().x - points[0].x, points.back().y - points[0].y) <= 1e-8) points.pop_back();
    return points;
}

// A spline element that cannot be drawn is refused under its own name with the reason, never taken for a
// broken or open polyline.
void refuseUndrawableSpline(const ContourSource& shape) {
    if (shape.kind != "spline" || !shape.node) return;
    const SplineFault fault = camBamSplineFault(shape.node);
    if (fault == SplineFault::none) return;
    throw CAMError(splineFaultText("Splajn #" + shape.id, fault) +
                   " nie daje się obliczyć. Popraw jego dane w CamBam albo go usuń.");
}

}  // namespace

std::vector<V> source(const ContourSource& shape) {
    refuseUndrawableSpline(shape);
    if (shape.kind == "entity")
        throw CAMError("Region CamBam #" + shape.id +
                       " (kontur z otworami): obróbka regionów nie jest jeszcze obsługiwana. W CamBam użyj "
                       "Edycja → Rozbij, wtedy kontury działają.");
    const std::optional<Matrix> m = shape.closed ? affineMatrix(shape) : std::nullopt;
    if (!m) throw CAMError("Obiekt #" + shape.id + " wymaga zamkniętego płaskiego konturu i macierzy afinicznej.");
    const Matrix& mm = *m;
    const double scale = std::max(std::hypot(mm[0], mm[1]), std::hypot(mm[4], mm[5]));
    const double tol = tolerance / std::max(2 * scale, 1.0);
    std::vector<V> points;
    if (shape.kind == "circle")
        points = circlePoints(shape, tol);
    else if (polylineKinds.contains(shape.kind))
        points = polylinePoints(shape, tol);
    else
        throw CAMError("Nieobsługiwany typ konturu: " + shape.kind + ".");
    return placed(points, mm, "Kontur musi leżeć na Z=0 i mieć skończone współrzędne.");
}

Centreline centreline(const ContourSource& shape) {
    refuseUndrawableSpline(shape);
    if (shape.closed) return {source(shape), true};
    const std::optional<Matrix> m = polylineKinds.contains(shape.kind) ? affineMatrix(shape) : std::nullopt;
    if (!m) throw CAMError("Obiekt #" + shape.id + " nie jest linią do grawerowania.");
    const std::vector<V>& v = shape.vertices;
    const bool usable = v.size() >= 2 && std::all_of(v.begin(), v.end(), [](const V& p) {
                            return std::isfinite(p.bulge) && std::fabs(p.bulge) < 1000000;
                        });
    if (!usable) throw CAMError("Nieprawidłowa polilinia #" + shape.id + ".");
    std::vector<V> points{v[0]};
    for (size_t i = 0; i + 1 < v.size(); ++i) sampleArc(v[i], v[i + 1], tolerance, shape.id, points);
    return {placed(points, *m, "Linia musi leżeć na Z=0."), false};
}

ContourSource contourSource(const Shape& shape) {
    return ContourSource{shape.node(), shape.id(), shape.kind(), shape.closed(), shape.center(), shape.diameter(),
                         shape.vertices()};
}

std::vector<V> source(const Shape& shape) { return source(contourSource(shape)); }

Centreline centreline(const Shape& shape) { return centreline(contourSource(shape)); }

}  // namespace qv::Geometry
