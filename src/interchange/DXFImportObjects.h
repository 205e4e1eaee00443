// The objects a DXF import makes before they become document elements, and the lengths of the texts the
// document writes for them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "document/V.h"
#include "interchange/DXFImport.h"

namespace qv::dxfimport {

// An entity whose geometry leaves the drawing range: skipped and counted.
struct OutOfRange {};
// An entity whose geometry has no size (a radius or axis that is not positive, a flat ellipse): skipped
// and counted.
struct NoSize {};
// An entity that does not lie in a plane parallel to the drawing (its extrusion is not ±Z, or its points
// in world coordinates do not all stand at one height): skipped and counted.
struct OffPlane {};
// An entity whose record contradicts itself (a count that disagrees with its data, a vertex without one of
// its coordinates): skipped and counted under the label, as damage of the file.
struct Damaged {
    std::string label;
};

// The smallest size the document holds beside a coordinate, relative to it: it writes 12 significant
// digits.
inline constexpr double writtenRelativeStep = 1e-12;
// Whether the linear part of the map flattens what it maps: it stretches one direction no more than
// writtenRelativeStep of another (a scale of 0, or of 1e-300, along one axis).
bool flattens(const Affine2& map);

// Both finite and closer to the origin than dxfRangeLimit.
bool inRange(double x, double y);
// "x,y" with 12 significant digits, as the document writes a point.
std::string pointText(double x, double y);
// Characters that XML cannot hold in an attribute (control characters other than tab) become "_".
std::string xmlSafeName(std::string name);
// Coordinates as the document keeps them: written with 12 significant digits and read back.
double asWritten(double value);
// The length of formatGeneral(value, precision) for a finite value, without building the text.
size_t generalBytes(double value, int precision);
// The length of number(value), which a joined contour writes its coordinates with.
size_t numberBytes(double value);
// Whether two vertices are one point in the document: written with 12 significant digits and read back,
// they lie closer than the join's shortest segment (a segment it passes over).
bool samePointAsWritten(const V& p, const V& q);

// One object to be written: a polyline, a circle, a point list or a NURBS spline.
struct Emission {
    enum class Kind { pline, circle, points, spline } kind = Kind::pline;
    std::vector<V> points;  // polyline vertices (with bulges), point list, or spline control points
    bool closed = false;
    V centre;
    double diameter = 0;
    long long degree = 0;
    std::vector<double> knots, weights;

    // Throws OutOfRange when some part of the object reaches the range limit or is not finite.
    void check() const {
        if (kind == Kind::circle) {
            if (!std::isfinite(diameter) || !inRange(centre.x, centre.y) ||
                !(std::hypot(centre.x, centre.y) + std::fabs(diameter) / 2 < dxfRangeLimit))
                throw OutOfRange{};
            return;
        }
        for (size_t i = 0; i < points.size(); ++i) {
            const V& p = points[i];
            if (!inRange(p.x, p.y) || !std::isfinite(p.bulge)) throw OutOfRange{};
            if (kind != Kind::pline || p.bulge == 0) continue;
            const bool last = i + 1 == points.size();
            if (last && !closed) continue;
            const V& q = points[last ? 0 : i + 1];
            // The arc stays within max(chord/2, |bulge|·chord) of the chord's midpoint.
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            const double reach = std::max(chord / 2, std::fabs(p.bulge) * chord);
            if (!(std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2) + reach < dxfRangeLimit)) throw OutOfRange{};
        }
    }

    // Merges consecutive polyline vertices that are one point in the document (the arc between them has
    // no chord; the merged vertex takes the bulge of the later one). False when the object has no size: a
    // polyline left with fewer than two vertices, a spline whose control points are all one point, a circle
    // whose rim is its centre.
    bool merge() {
        if (kind == Kind::circle) return diameter > 0 && !samePointAsWritten(centre, V(centre.x + diameter / 2, centre.y));
        if (kind == Kind::spline) {
            for (const V& p : points)
                if (!samePointAsWritten(p, points.front())) return true;
            return false;
        }
        if (kind != Kind::pline) return true;
        size_t kept = points.empty() ? 0 : 1;
        for (size_t i = 1; i < points.size(); ++i) {
            if (samePointAsWritten(points[kept - 1], points[i])) {
                points[kept - 1].bulge = points[i].bulge;
                continue;
            }
            points[kept++] = points[i];
        }
        points.resize(kept);
        return kept >= 2;
    }

    void translate(double dx, double dy) {
        for (V& p : points) {
            p.x += dx;
            p.y += dy;
        }
        centre.x += dx;
        centre.y += dy;
    }
};


// The box of an object's points (a circle's centre ± its radius); empty for none.
struct Bounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;

    static Bounds of(const Emission& e) {
        Bounds b;
        if (e.kind == Emission::Kind::circle) {
            const double r = e.diameter / 2;
            return {e.centre.x - r, e.centre.x + r, e.centre.y - r, e.centre.y + r, false};
        }
        for (const V& p : e.points) {
            b.minX = b.empty ? p.x : std::min(b.minX, p.x);
            b.maxX = b.empty ? p.x : std::max(b.maxX, p.x);
            b.minY = b.empty ? p.y : std::min(b.minY, p.y);
            b.maxY = b.empty ? p.y : std::max(b.maxY, p.y);
            b.empty = false;
        }
        return b;
    }
    // Moved by (dx, dy), some point (the box's extremes are points) lies outside the range, so the
    // object's check would fail.
    bool leaves(double dx, double dy) const {
        return !empty && !(inRange(minX + dx, minY + dy) && inRange(maxX + dx, maxY + dy));
    }
};
// Bytes of "<p></p>", the element of a vertex without its text.
inline constexpr size_t vertexElementBytes = 7;

// The bytes serializedBytesAtMost gives for the import's element of an object with this id (its own
// attributes, then the id; its own children, then the identity matrix): what the object adds to the saved
// project, exactly, from the lengths of its number texts. A circle's one point is its centre.
size_t elementBytes(Emission::Kind kind, bool closed, std::span<const V> points, double diameter, long long degree,
                    std::span<const double> knots, std::span<const double> weights, long long id);
// The bytes serializedBytesAtMost gives for the element of a joined contour (newPolylineElement).
size_t joinedBytes(std::span<const V> points, bool closed, long long id);

}  // namespace qv::dxfimport
