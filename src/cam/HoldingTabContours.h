// The two contours holding tabs are measured on: the drawn source contour (by arc length in object
// coordinates) and the tool-centre ring (by arc length in drawing coordinates).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/Matrix.h"
#include "document/V.h"

namespace qv {

class Shape;

// One segment of a source contour in object coordinates: a chord or a bulge arc.
struct TabSourceSegment {
    V a;
    V b;
    double length = 0;        // arc or chord length
    std::optional<V> center;  // none for a straight segment
    double startAngle = 0;    // radians, angle of a seen from the centre
    double sweep = 0;         // radians, 4·atan(bulge); positive = counter-clockwise
};

// A closed flat contour of a shape whose matrix is a similarity (uniform scale, rotation, mirroring,
// translation), walked by arc length from its first vertex in its vertex order.
struct TabSourceContour {
    // Throws CAMError naming the shape ("… #id.") for an open contour, shear or unequal scale, unreadable
    // vertices or arcs, zero length or area, and a contour off the plane Z=0.
    explicit TabSourceContour(const Shape& source);

    struct Sample {
        V point;   // drawing coordinates
        V normal;  // unit outward normal, drawing coordinates, z 0
    };
    // The point and outward normal at an arc-length fraction (0 … 1) of the contour.
    Sample at(double fraction) const;

    std::string id;                         // the source shape's id
    Matrix matrix{};
    std::vector<TabSourceSegment> segments;  // the closing segment included
    double localLength = 0;                 // object coordinates
    double length = 0;                      // drawing coordinates
    bool clockwise = false;                 // orientation in drawing coordinates
};

// A closed tool-centre ring (implicitly closed, bulges ignored) with its running arc lengths.
struct TabToolContour {
    // Throws CAMError for too few, non-finite or coincident points and a ring of zero length.
    explicit TabToolContour(const std::vector<V>& ring);

    // The ring point at an arc-length distance from the first point, clamped to [0, total]; the total
    // gives the first point again.
    V at(double distance) const;

    std::vector<V> points;          // cleaned: no repeated point, no closing point
    std::vector<double> distances;  // points.size() + 1 entries: 0 first, total last
    double total = 0;
};

}  // namespace qv
