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

// The value rounded to the ten significant digits of the document's number form (number()), without its
// zeroing of tiny magnitudes; not finite values come back unchanged.
double documentRounded(double value);

// A number the program worked out (a product, a sum, a unit conversion) as a message shows it: rounded to
// the document's ten significant digits, then as exactDrawingNumber, so that no float noise shows
// ("0,0003", not "0,00030000000000000003"; "0,000000003", not "0,0000000030000000000000004").
std::string shortDrawingNumber(double value);

// A value refused for passing a bound: shortDrawingNumber, unless that reads as one of the bounds' texts;
// then every digit (exactDrawingNumber), so that the refused value never shows as the bound itself.
std::string refusedDrawingNumber(double value, double low, double high);

// drawingNumber(value), unless that reads as the limit's own text: then every digit (exactDrawingNumber),
// so that a value refused or warned of for passing a limit never shows as the limit itself.
std::string drawingNumberPast(double value, double limit);

}  // namespace qv
