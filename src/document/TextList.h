// Texts: joining and splitting lists, finding and replacing parts.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The items with the separator between them.
inline std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

// The pieces between separators, empty pieces kept (so joining them again gives the text back). The
// pieces are views into text, so a temporary string is refused.
std::vector<std::string_view> splitKeepingEmpty(std::string&& text, char separator) = delete;
inline std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    pieces.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), separator)) + 1);
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// The last non-empty piece between separators; the whole text when there is none ("a/b/" gives "b").
// A view into text, never into a temporary string.
std::string_view lastNonEmptyPiece(std::string&& text, char separator) = delete;
inline std::string_view lastNonEmptyPiece(std::string_view text, char separator) {
    std::string_view last = text;
    for (std::string_view piece : splitKeepingEmpty(text, separator))
        if (!piece.empty()) last = piece;
    return last;
}

// True when the part occurs in the text.
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Replaces every occurrence of a non-empty part, left to right; replacements are not searched again.
inline void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace qv
