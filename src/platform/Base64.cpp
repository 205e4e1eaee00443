// Standard Base64 of byte strings.
#include "platform/Base64.h"

#include <array>
#include <cstdint>

namespace qv::Base64 {

namespace {

// Turns bytes into Base64 text and back, working on groups of 24 bits: three bytes on one side,
// four characters on the other. Both directions use the same alphabet, and the decoding table is
// derived from it at compile time. Decoding is strict and gives no partial result: one bad
// character rejects the whole text.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each alphabet character, -1 for every other byte.
constexpr std::array<int, 256> decodeTable() {
    std::array<int, 256> table{};
    // Zero is the value of 'A', so unknown bytes need a different mark.
    for (int& value : table) value = -1;
    for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

constexpr std::array<int, 256> kDecode = decodeTable();

}  // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the unsigned char casts, bytes from 0x80 up could be sign-extended and overwrite
        // the other bits of the group.
        const std::uint32_t group = (std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16) |
                                    (std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                                    std::uint32_t(static_cast<unsigned char>(bytes[i + 2]));
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes count as zero bits: "M" becomes "TQ==".
        const std::uint32_t group = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t group = (std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16) |
                                    (std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8);
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    // An empty text passes and decodes to an empty string, not to none.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        // Padding is recognised only here; any other '=' reaches the table and is rejected as -1.
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int value = k >= 4 - static_cast<size_t>(padding) ? 0 : kDecode[static_cast<unsigned char>(text[i + k])];
            if (value < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        out += static_cast<char>((group >> 16) & 0xFF);
        if (padding == 2) {
            // Refuses a second spelling of the same bytes: "TQ==" is accepted, while "TR==" leaves
            // 0x1000 in the low bits.
            if ((group & 0xFFFF) != 0) return std::nullopt;
            break;
        }
        out += static_cast<char>((group >> 8) & 0xFF);
        if (padding == 1) {
            if ((group & 0xFF) != 0) return std::nullopt;
            break;
        }
        out += static_cast<char>(group & 0xFF);
    }
    return out;
}

}  // namespace qv::Base64
