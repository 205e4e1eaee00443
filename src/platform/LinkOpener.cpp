// Links: percent-encoding of URL parts and the "file://" form of a path.
#include "platform/LinkOpener.h"

namespace qv {

std::string percentEncode(std::string_view text, std::string_view keep) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so a byte from 0x80 up gives c >> 4 between 8 and 15, not a negative index.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || keep.find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            out += static_cast<char>(c);
        } else {
            // UTF-8 is escaped byte by byte: "ł" (C5 82) becomes %C5%82.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string fileURL(const std::filesystem::path& path) {
    // A relative path is resolved against the current directory; ".." is then folded by text
    // alone, without following symbolic links.
    return "file://" + percentEncode(std::filesystem::absolute(path).lexically_normal().string(), "/");
}

}  // namespace qv
