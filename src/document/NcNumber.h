// The number text of G-code.
#pragma once

#include <string>

namespace qv {

// "%.7f" with a decimal point, trailing zeros and point removed, never an exponent, "-0" written "0".
std::string ncNumber(double value);

}  // namespace qv
