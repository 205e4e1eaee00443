// A CAD dimension of a shape as measured from its current geometry, and the text drawn on it.
#pragma once

#include <optional>
#include <string>

#include "document/V.h"

namespace qv {

// How a dimension is measured and drawn.
enum class DimensionKind { aligned, horizontal, vertical, diameter, radius, angle };

// One dimension a shape offers. Points are in drawing coordinates (mm); value is in mm, or in degrees
// (0 ... 180) for an angle.
struct CADDimension {
    std::string key;       // identifies it within its shape; the key of its marker
    std::string title;     // Polish description shown when it is chosen or edited
    DimensionKind kind = DimensionKind::aligned;
    V a;                   // first measured point (the centre for a radius)
    V b;                   // second measured point
    V vertex;              // corner of an angle, centre of a circle or arc; the origin otherwise
    double value = 0;
    std::optional<double> offset;  // placement from the stored marker; none = the layout's default place

    // The drawn text in the current display unit: an angle with 2 decimals and "°", a radius "R" and
    // the length, a diameter "Ø" and the length, every other kind the length alone.
    std::string label() const;
};

}  // namespace qv
