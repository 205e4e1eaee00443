// Locale-independent number text of the document: writing, reading and strict parsing.
#include "document/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "document/EditLimits.h"
#include "platform/CAMError.h"
#include "platform/Loc.h"
#include "document/Utf8.h"

namespace qv {

namespace {

// Converts between numbers and text with std::to_chars and std::from_chars, which ignore the
// locale. The writers give non-finite values fixed words before any conversion, and number
// flattens tiny values on top of formatGeneral. Strict reading rests on parseDouble, which
// storedNumber narrows by size and finiteNumber loosens by trimming and by taking a comma.
// Unreadable text gives an empty optional, except in finiteNumber, which throws. The trimmers
// return views, so the caller's buffer must outlive the result.
bool isUnicodeWhitespace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000;
}

std::string toChars(double value, std::chars_format fmt, int precision) {
    // Enough for any fixed-point double with up to 17 decimals.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, fmt, precision);
    // The largest double has 309 digits before the point, so a sign, the point and 17 decimals
    // bring it to 328 characters, within the 400.
    QV_ASSERT(res.ec == std::errc());
    return std::string(buf, res.ptr);
}

}  // namespace

size_t whitespaceEnd(std::string_view text, size_t pos) {
    auto [cp, len] = decodeUtf8(text, pos);
    // A decoded length of 0 counts as no white space, which makes both loops of trimWhitespace
    // stop there.
    return (len > 0 && isUnicodeWhitespace(cp)) ? pos + len : pos;
}

std::string_view trimWhitespace(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t next = whitespaceEnd(text, start);
        if (next == start) break;
        start = next;
    }
    // Walk back over whole code points from the end.
    size_t end = text.size();
    // When the text is all white space, start has already reached the end, so this loop does not
    // run and the view is empty.
    while (end > start) {
        size_t cpStart = end - 1;
        while (cpStart > start && (static_cast<unsigned char>(text[cpStart]) & 0xC0) == 0x80) --cpStart;
        // The character must end exactly at end: for a space followed by a stray byte 0x80 the
        // walk lands on the space, which ends one byte too early, so nothing is cut.
        if (whitespaceEnd(text, cpStart) != end) break;
        end = cpStart;
    }
    return text.substr(start, end - start);
}

std::string formatGeneral(double value, int precision) {
    // A NaN compares false with everything, so its sign has to come from the sign bit.
    if (!std::isfinite(value)) return std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                                        : (value < 0 ? "-inf" : "inf");
    // An integer of at most `precision` digits is written as its digits in the general form, and its
    // digits come far faster from the integer conversion (drawings are full of such coordinates).
    static constexpr double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
    // The precision test comes first because it guards the table index. With precision 10,
    // 9999999999 takes this path, while 1e10 has 11 digits and must become "1e+10" below. Negative
    // zero is left out because an integer would lose its sign.
    if (precision >= 1 && precision <= 17 && value == std::trunc(value) && std::fabs(value) < powers[precision] &&
        !(value == 0 && std::signbit(value))) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        QV_ASSERT(res.ec == std::errc());
        return std::string(buf, res.ptr);
    }
    return toChars(value, std::chars_format::general, precision);
}

std::string formatFixed(double value, int precision) {
    if (!std::isfinite(value)) return std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan")
                                                        : (value < 0 ? "-inf" : "inf");
    return toChars(value, std::chars_format::fixed, precision);
}

std::string number(double value) {
    // This also clears the sign of a negative zero, so "-0" is not written.
    if (std::fabs(value) < 1e-10) value = 0;
    return formatGeneral(value, 10);
}

std::optional<double> parseDouble(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // from_chars takes no leading "+", hence the removal above; without this test "+-5" would
        // then read as -5.
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as the C library does.
        return std::nullopt;
    }
    // A leftover such as the "mm" of "12mm" refuses the whole text. The words "inf" and "nan" do
    // read here, so finiteNumber tests the value again.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> storedNumber(std::string_view text) {
    const std::optional<double> value = parseDouble(text);
    if (!value || !belowLimit(*value)) return std::nullopt;
    return value;
}

std::string badNumberMessage(std::string_view name, std::string_view text) {
    return "Nieprawidłowa liczba " + std::string(name) + ": " + std::string(text) + ".";
}

std::string outOfRangeMessage(std::string_view name, std::string_view text, std::string_view above,
                              std::string_view below) {
    return "Nieprawidłowa liczba " + std::string(name) + ": " + std::string(text) + " (dozwolone: więcej niż " +
           std::string(above) + " i mniej niż " + std::string(below) + ").";
}

std::optional<long long> parseInteger(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        // Only "-" needs a test, since from_chars itself refuses the "+" left over from "++5".
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    long long value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

double finiteNumber(std::string_view text) {
    std::string cleaned(trimWhitespace(text));
    // "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5" and is refused for its second point.
    for (char& c : cleaned)
        if (c == ',') c = '.';
    auto value = parseDouble(cleaned);
    if (!value || !std::isfinite(*value)) throw CAMError("Nieprawidłowa liczba: " + std::string(text));
    return *value;
}

std::optional<bool> yesNoAnswer(std::string_view text) {
    // The fixed words are tried before the translated ones, so they mean the same in every
    // interface language. A blank answer matches none of them.
    const std::string word = asciiLowercase(trimWhitespace(text));
    for (std::string_view yes : {"tak", "t", "yes", "y", "1"})
        if (word == yes) return true;
    for (std::string_view no : {"nie", "n", "no", "0"})
        if (word == no) return false;
    // The words of the interface language, as its labels ask for them.
    if (!word.empty() && word == asciiLowercase(Loc::t("tak"))) return true;
    if (!word.empty() && word == asciiLowercase(Loc::t("nie"))) return false;
    return std::nullopt;
}

}  // namespace qv
