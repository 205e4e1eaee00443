// The number text the user reads: dimensions, inspector values, messages.
#pragma once

#include <string>

namespace qv {

// Fixed decimals (clamped to 0...10), trailing zeros and point removed, "-0" shown as "0",
// a decimal comma, "?" when not finite. From exponentFrom on, the shortest text with an exponent
// ("1e300", "1,5e20"): never hundreds of digits.
std::string drawingNumber(double value, int decimals = 3);

// The most decimals drawingNumber writes: the text a form offers for a stored length, which a field left
// as shown hands back, so no decimal of the value may be lost to rounding.
inline constexpr int allDecimals = 10;

// exactNumber() with a decimal comma: a refused value as a message shows it, every digit it takes to see
// why ("0,0029999", not "0,003").
std::string exactDrawingNumber(double value);

// drawingNumber(value), unless that reads as the limit's own text: then every digit (exactDrawingNumber),
// so that a value refused or warned of for passing a limit never shows as the limit itself.
std::string drawingNumberPast(double value, double limit);

}  // namespace qv
