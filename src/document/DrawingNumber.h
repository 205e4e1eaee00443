// The number text the user reads: dimensions, inspector values, messages.
#pragma once

#include <string>

namespace qv {

// Fixed decimals (clamped to 0...10), trailing zeros and point removed, "-0" shown as "0",
// a decimal comma, "?" when not finite.
std::string drawingNumber(double value, int decimals = 3);

}  // namespace qv
