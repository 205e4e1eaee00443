// The built-in self-test of the V-bit angle carried by an operation.
#pragma once

#include <cstdint>

namespace qv {

// An engraving's V angle through saving, its range, the G-code, the stock simulation and a V tool
// from the library; returns the passed checks (6); throws CAMError "Kąt V: " + check on the first failure.
std::int64_t runVAngleTests();

}  // namespace qv
