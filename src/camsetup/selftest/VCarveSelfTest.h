// The built-in self-test of V-carving.
#pragma once

#include <cstdint>

namespace qv {

// Carvings of a rectangle (full depth, flat bottom, step-down, 60° bit) checked move by move and in a
// stock simulation, two concentric circles, the program text, and the V-carving of text outlines;
// returns the passed checks (15); throws CAMError "V-carve: " + check on the first failure.
std::int64_t runVCarveTests();

}  // namespace qv
