// The number text the user reads: dimensions, inspector values, messages.
#include "document/DrawingNumber.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "document/NcNumber.h"
#include "document/NumberText.h"

namespace qv {

// Turns doubles into decimal-comma text, either at a fixed number of decimals or with as many
// digits as the value takes. Rounding to ten significant digits goes through text and back, and
// the short form is that rounding followed by the exact form. The two functions that know a bound
// compare finished texts, not numbers, because what matters is whether the reader would see the
// same characters.
std::string drawingNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "?";
    std::string s = std::fabs(value) >= exponentFrom ? exponentNumber(value) : formatFixed(value, std::clamp(decimals, 0, 10));
    // Text with an exponent is left alone, since its last zeros belong to the exponent: stripping
    // "1.5e20" would leave "1.5e2".
    if (s.find('.') != std::string::npos && s.find('e') == std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

std::string exactDrawingNumber(double value) {
    std::string s = exactNumber(value);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

double documentRounded(double value) {
    if (!std::isfinite(value)) return value;
    return parseDouble(formatGeneral(value, 10)).value_or(value);
}

std::string shortDrawingNumber(double value) { return exactDrawingNumber(documentRounded(value)); }

std::string refusedDrawingNumber(double value, double low, double high) {
    const std::string shown = shortDrawingNumber(value);
    if (value != low && shown == shortDrawingNumber(low)) return exactDrawingNumber(value);
    if (value != high && shown == shortDrawingNumber(high)) return exactDrawingNumber(value);
    return shown;
}

std::string drawingNumberPast(double value, double limit) {
    std::string shown = drawingNumber(value);
    return shown == drawingNumber(limit) ? exactDrawingNumber(value) : shown;
}

}  // namespace qv
