// Reading sketch constraint and dimension keys.
#include "constraints/SketchKeys.h"

#include <charconv>

namespace qv {

// Turns a marker key such as "cpar:1:3" into a kind and its indices: parseSketchKey splits it with
// keyPieces, takes the first piece as the kind and passes the later ones through decimalInteger,
// giving "cpar" and {1, 3}. An empty key, or one of colons alone, gives an empty kind and no
// indices.
std::vector<std::string> keyPieces(std::string_view key) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // The bound includes size() itself: after a trailing ":" one more pass sees an empty piece,
    // drops it and leaves through the break.
    while (start <= key.size()) {
        const size_t end = key.find(':', start);
        const std::string_view piece = key.substr(start, end == std::string_view::npos ? key.npos : end - start);
        if (!piece.empty()) pieces.emplace_back(piece);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return pieces;
}

std::optional<long long> decimalInteger(std::string_view text) {
    // std::from_chars does not accept a leading "+", so it is cut off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const size_t digits = text.front() == '-' ? 1 : 0;
    if (digits == text.size()) return std::nullopt;
    for (size_t i = digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

SketchKey parseSketchKey(std::string_view key) {
    SketchKey parsed;
    const std::vector<std::string> pieces = keyPieces(key);
    if (pieces.empty()) return parsed;
    parsed.kind = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i)
        if (const auto value = decimalInteger(pieces[i])) parsed.indices.push_back(*value);
    return parsed;
}

}  // namespace qv
