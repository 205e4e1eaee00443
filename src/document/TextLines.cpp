// Lines of a text as the G-code and program writers count them.
#include "document/TextLines.h"

#include "document/TextList.h"
#include "document/Utf8.h"

namespace qv {

std::vector<std::string_view> splitLines(std::string_view text) { return splitKeepingEmpty(text, '\n'); }

std::string joinLines(const std::vector<std::string>& lines) {
    // Each line takes its own bytes plus one for the line feed, so the loop below fills the buffer
    // without growing it.
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::string oneLine(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        // A length of 0 marks a byte that starts no valid character. Only that byte is consumed,
        // so the text after it still decodes: byte 0xC3 before "A" is written as an escape and the
        // "A" is kept.
        const auto [cp, length] = decodeUtf8(text, pos);
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(text[pos++]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
            continue;
        }
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
        // Doubling the backslash keeps a stored backslash and "n" distinct from an escaped line
        // feed.
        if (cp == '\\') out += "\\\\";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (cp == '\t') out += "\\t";
        else if (control) {
            out += "\\u";
            // Four digits are enough because the largest escaped code point is U+2029; U+0085
            // gives 0, 0, 8, 5.
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
        } else {
            out.append(text.substr(pos, length));
        }
        pos += length;
    }
    return out;
}

}  // namespace qv
