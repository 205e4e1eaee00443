// The key=value field coding shared by every root-comment marker of the document.
#include "threed/Model3DMarker.h"

#include <optional>

#include "document/TextList.h"
#include "document/Utf8.h"

namespace qv::Model3DMarker {

namespace {

// Plain ASCII ranges, independent of the locale; even '-', '.' and '_' count as not plain, so
// esc() encodes them.
bool isPlain(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Gives nothing for a cut-off escape, a digit that is not hexadecimal, or a result that is not
// UTF-8.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked only on the whole result, because a multi-byte character arrives as several escapes,
    // such as %C5%82.
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

// Encoding ';', '=' and '%' keeps a value from breaking the field syntax, and encoding '-' keeps
// "--" out of an XML comment. "a-b" becomes "a%2Db".
std::string esc(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPlain(byte)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// Splits before decoding, so an encoded ';' stays inside its value. Keys are taken undecoded, a
// repeated key keeps its last value, and a value that fails to decode reads as empty.
std::map<std::string, std::string> fields(std::string_view body) {
    std::map<std::string, std::string> out;
    for (std::string_view piece : splitKeepingEmpty(body, ';')) {
        const size_t equals = piece.find('=');
        if (piece.empty() || equals == std::string_view::npos) continue;
        out[std::string(piece.substr(0, equals))] = percentDecoded(piece.substr(equals + 1)).value_or("");
    }
    return out;
}

// 64-bit FNV-1a: xor first, then multiply, wrapping modulo 2^64.
std::uint64_t fnv(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace qv::Model3DMarker
