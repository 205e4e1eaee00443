// Self-test suites of sketch constraints, driving dimensions and link constraints.
#pragma once

#include <cstdint>

namespace qv {

// The solver, constraint storage and renumbering, and driven dimensions on constrained contours:
// 17 checks, label "Constraint".
std::int64_t runConstraintTests();

// Driving dimensions, markers, the drawing number format and the stock height grid: 42 checks, label
// "Dimension".
std::int64_t runDimensionTests();

// Link constraints and their propagation: 12 checks, label "Link".
std::int64_t runLinkConstraintTests();

}  // namespace qv
