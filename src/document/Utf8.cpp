// UTF-8 decoding and validation.
#include "document/Utf8.h"

#include <algorithm>
#include <iterator>

namespace qv {

namespace {

// Code points that never start a character of their own: the common combining-mark blocks,
// joiners, variation selectors, emoji modifiers and tags.
bool extendsCharacter(char32_t cp) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
        {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
        {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
        {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200C, 0x200D},
        {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0x1F3FB, 0x1F3FF},
        {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
    };
    for (const Range& r : ranges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// characterCount pairs two of these in a row into one flag.
bool isRegionalIndicator(char32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }

struct CodeRange {
    char32_t first;
    char32_t last;
};

// The entries must be in ascending order and must not overlap, since isAlphanumeric searches them
// by halving.
constexpr CodeRange kAlphanumeric[] = {
#include "document/AlphanumericRanges.inc"
};

}  // namespace

bool isAlphanumeric(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
    const auto* end = std::end(kAlphanumeric);
    // This finds the first range starting after cp, so only the range before it can hold cp; at
    // the table's beginning there is none.
    const auto* range = std::upper_bound(std::begin(kAlphanumeric), end, cp,
                                         [](char32_t c, const CodeRange& r) { return c < r.first; });
    return range != std::begin(kAlphanumeric) && cp <= std::prev(range)->last;
}

// Callers must test the length, not the code point: {0, 0} means the end or malformed bytes, while
// a real NUL is {0, 1}.
std::pair<char32_t, size_t> decodeUtf8(std::string_view s, size_t pos) {
    if (pos >= s.size()) return {0, 0};
    auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) return {b, 1};
    // Continuation bytes and the leads 0xC0 and 0xC1 get 0, which is why the overlong check below
    // needs no two-byte case. Bytes above 0xF4 come out as 3 here and are reset by the next line.
    size_t len = (b >= 0xF0 && b <= 0xF4) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC2 && b < 0xE0) ? 2 : 0;
    if (b > 0xF4) len = 0;
    if (len == 0 || pos + len > s.size()) return {0, 0};
    // The mask keeps the lead byte's payload, and each continuation byte adds six bits: E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    char32_t cp = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return {0, 0};
    return {cp, len};
}

std::string_view characterAt(std::string_view text, size_t pos) {
    // A malformed byte counts as a character of one byte, so a caller advancing by the view's size
    // always moves on within the text. A pos equal to the size gives an empty view; a larger one
    // makes substr throw.
    return text.substr(pos, std::max<size_t>(decodeUtf8(text, pos).second, 1));
}

bool isValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        auto [cp, len] = decodeUtf8(text, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

// The value is encoded without a range check: a surrogate would yield three bytes that decodeUtf8
// refuses.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // Without the cast, a negative char would widen to a huge code point; with it, byte 0xE9
    // becomes C3 A9.
    for (char ch : bytes) appendUtf8(out, static_cast<unsigned char>(ch));
    return out;
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte characters are all 0x80 or above, so they pass through untouched.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string shortText(std::string_view text) {
    constexpr size_t kShown = 40;
    if (text.size() <= kShown) return std::string(text);
    // The limit counts bytes. The cut moves back off continuation bytes so that no character is
    // split: with a three-byte character at bytes 39 to 41, it falls at 39.
    size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "…";
}

size_t characterCount(std::string_view text) {
    size_t count = 0;
    size_t pos = 0;
    char32_t previous = 0;
    bool joinNext = false;        // the previous code point was a zero-width joiner
    bool openFlag = false;        // an odd regional indicator waits for its partner
    while (pos < text.size()) {
        auto [cp, len] = decodeUtf8(text, pos);
        if (len == 0) {
            // A malformed byte counts as one character and clears the state, so nothing joins
            // across it.
            ++count;
            ++pos;
            previous = 0;
            joinNext = openFlag = false;
            continue;
        }
        // At the start of the text nothing can be continued, so even a leading combining mark
        // counts as one.
        bool continues = count > 0 && (extendsCharacter(cp) || joinNext || (previous == '\r' && cp == '\n') ||
                                       (openFlag && isRegionalIndicator(cp)));
        if (!continues) ++count;
        // An indicator that completes a pair closes the flag, any other opens one: four in a row
        // count as two characters. Extending code points leave an open flag waiting.
        if (isRegionalIndicator(cp)) openFlag = !(continues && openFlag);
        else if (!extendsCharacter(cp)) openFlag = false;
        joinNext = cp == 0x200D;
        previous = cp;
        pos += len;
    }
    return count;
}

}  // namespace qv
