// Small services around the 2D generator: the default-argument entry, the check of new-operation
// settings, circles read for spiral holes, and the exact tool-radius offset of convex polygons.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/NCProgram.h"
#include "document/V.h"
#include "tools/CAMRunContext.h"

namespace qv {

class Operation;
class Project;
class Shape;

namespace Mach3 {

// AdvancedCAM::generate with an empty style environment, drawing-cache defaults and overlaps refused, in
// the given run context. Errors pass through unchanged.
NCProgram generate(const Project& project, const Operation& operation, const CAMRunContext& context);

// Throws CAMError unless depth < 0; increment, diameter, feed, plunge, spindle, clearance > 0; tool a
// whole number 0 … 9999; spindle, feed and plunge at most 100000; at most 10000 depth passes.
void validateSettings(const CAMSettings& settings);

// The refusal of an object that is not a circle its matrix keeps round.
inline constexpr std::string_view notRoundCircleMessage = "Operacja wymaga okręgów bez skalowania i obrotu.";

// The circle's centre in drawing coordinates (mm) and its radius (mm). The matrix may translate, rotate
// and scale uniformly in XY (the radius scales with it); shear, unequal scales, perspective and any
// mixing of Z are refused (notRoundCircleMessage), and so is a centre off Z 0.
std::pair<V, double> translatedCircle(const Shape& shape);
// The same, with none for an object that is not a circle its matrix keeps round; throws only for a centre
// off Z 0.
std::optional<std::pair<V, double>> roundCircle(const Shape& shape);

// The corners of a closed convex straight-sided polyline or rectangle offset by the radius (mm), in
// drawing coordinates: outside offsets run counter-clockwise, inside offsets clockwise. Throws CAMError
// for open, curved, concave, flat or degenerate contours and for a tool that does not fit inside.
std::vector<V> offsetConvex(const Shape& shape, double radius, bool inside);

}  // namespace Mach3

}  // namespace qv
