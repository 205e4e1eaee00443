// The number text the user reads: dimensions, inspector values, messages.
#include "document/DrawingNumber.h"

#include <algorithm>
#include <cmath>

#include "document/NcNumber.h"
#include "document/NumberText.h"

namespace qv {

std::string drawingNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "?";
    std::string s = std::fabs(value) >= exponentFrom ? exponentNumber(value) : formatFixed(value, std::clamp(decimals, 0, 10));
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

std::string drawingNumberPast(double value, double limit) {
    std::string shown = drawingNumber(value);
    return shown == drawingNumber(limit) ? exactDrawingNumber(value) : shown;
}

}  // namespace qv
