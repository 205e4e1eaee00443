// The number text of G-code.
#include "document/NcNumber.h"

#include <charconv>
#include <cmath>

#include "document/NumberText.h"

namespace qv {

std::string ncNumber(double value) {
    std::string s = formatFixed(value, 7);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string exponentNumber(double value) {
    char buffer[32];
    const auto shortest = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::scientific);
    std::string text(buffer, shortest.ptr);
    // "1e-09" and "1e+20" are written "1e-9" and "1e20".
    const size_t e = text.find('e');
    size_t digits = e + 1;
    if (digits < text.size() && text[digits] == '+') text.erase(digits, 1);
    else if (digits < text.size() && text[digits] == '-') ++digits;
    while (digits + 1 < text.size() && text[digits] == '0') text.erase(digits, 1);
    return text;
}

std::string exactNumber(double value) {
    if (!std::isfinite(value)) return "?";
    if (std::fabs(value) >= exponentFrom) return exponentNumber(value);
    std::string written = ncNumber(value);
    if (parseDouble(written) == value) return written;
    // The shortest text that reads back as the value: fixed when it is short, else with an exponent.
    char buffer[32];
    if (const auto fixed = std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
        fixed.ec == std::errc())
        return std::string(buffer, fixed.ptr);
    return exponentNumber(value);
}

}  // namespace qv
