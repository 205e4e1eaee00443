// Drilled and spiral-milled holes of a drill operation: their moves go straight into the move list.
#pragma once

#include <utility>

#include "document/V.h"

namespace qv {
class CAMCancellation;
class Shape;
}  // namespace qv

namespace qv::AdvancedCAM {

struct GenerateSetup;
class PathBuilder;

// The holes of a drill operation by its "DrillingMethod": straight drilling at points for "CannedCycle",
// helical milling of circles otherwise. Adds the method's header notes; makes no path jobs.
void drillHoles(GenerateSetup& setup, PathBuilder& builder, const CAMCancellation* cancellation);

// Straight drilling at circle centres and point-list vertices along a short route, written as explicit
// G0/G1 moves: one plunge, or pecks with a rapid back to the retract height after each and a rapid down
// to 0.2 mm above the previous depth before the next; an optional dwell at the bottom.
void cannedDrill(GenerateSetup& setup, PathBuilder& builder, const CAMCancellation* cancellation);

// Circles larger than the tool milled clockwise: a helix per depth level at the inner radius (0.45 tool
// diameters at most) and, for large holes, full circles stepping outwards by 0.4 tool diameters to the
// wall; a flat bottom circle for small ones.
void spiralHoles(GenerateSetup& setup, PathBuilder& builder, const CAMCancellation* cancellation);

}  // namespace qv::AdvancedCAM
