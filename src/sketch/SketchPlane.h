// Plane measures the sketch editing files share: a full turn and the distance in the XY plane.
#pragma once

#include <cmath>
#include <numbers>

#include "document/V.h"

// A namespace of its own, so that argument-dependent lookup on V never finds these next to another
// subsystem's distance of the same name; each file names what it uses.
namespace qv::SketchPlane {

// A full turn, radians.
inline constexpr double kTwoPi = 2 * std::numbers::pi;

// Distance between two points in the XY plane (millimetres); z is ignored.
inline double planarDistance(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace qv::SketchPlane
