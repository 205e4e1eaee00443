// Our reader of Windows bitmap files: the file header, the DIB header (the 12-byte core form or the
// 40-byte info form and its longer versions), an optional palette and bit-field masks, then rows from
// the bottom (positive height) or the top (negative height), each padded to 4 bytes; or, run-length
// coded, pairs of bytes from the bottom row up.
#include "platform/BmpReader.h"

#include <algorithm>
#include <array>
#include <bit>

namespace qv::BmpReader {

namespace {

std::uint32_t u32(std::string_view b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(std::string_view b, size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// One colour channel held by a bit mask of a pixel value, scaled to 0...255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    std::uint8_t operator()(std::uint32_t value, std::uint8_t absent) const {
        if (!mask) return absent;
        return static_cast<std::uint8_t>(static_cast<std::uint64_t>((value & mask) >> shift) * 255u / max);
    }
};

constexpr std::uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr std::uint32_t kOs2RunLength24 = 4;

// The DIB header sizes the format defines: the core header, the info header and its later versions (52
// and 56 bytes with the masks inside, 108, 124) and the 64-byte header of the second OS/2 form, whose
// compressions 3 and 4 are Huffman and 24-bit run-length coding.
constexpr std::uint32_t kOs2HeaderSize = 64;
constexpr std::uint32_t kHeaderSizes[] = {12, 40, 52, 56, kOs2HeaderSize, 108, 124};

// The file header's size of the whole file, when given (writers may leave it 0), is the file's size: rows
// added or taken out inside the pixel data would otherwise shift the picture unnoticed.
bool sizeAsStated(std::string_view b) {
    const std::uint32_t stated = u32(b, 2);
    return stated == 0 || stated == b.size();
}

using Palette = std::array<std::array<std::uint8_t, 3>, 256>;

// Run-length pixel data (8 or 4 bits per index) from `at` on, for a picture of width × height. Pairs: a
// count and an index (RLE4: two indices taken in turn), or 0 and an escape: 0 ends the row, 1 ends the
// bitmap, 2 moves right and up by the next two bytes, 3...255 is that many indices as they are, padded to
// an even byte count. A run or move that leaves the image, an index past the palette, and data that ends
// before the end-of-bitmap escape are damage, never drawn clipped. With `pixels` (the picture, top row
// first, transparent where no run reaches) the runs are drawn; without, the data is only checked.
Result readRunLength(std::string_view b, size_t at, unsigned bpp, const Palette& palette, size_t paletteSize,
                     std::int64_t width, std::int64_t height, std::uint8_t* pixels) {
    std::int64_t x = 0, y = 0;  // y counts from the bottom row
    const auto put = [&](unsigned index) {
        if (index >= paletteSize || x >= width || y >= height) return false;
        if (pixels) {
            std::uint8_t* p = pixels + static_cast<size_t>((height - 1 - y) * width + x) * 4;
            p[0] = palette[index][0], p[1] = palette[index][1], p[2] = palette[index][2], p[3] = 255;
        }
        ++x;
        return true;
    };
    const auto byte = [&b](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(b[k])); };
    while (at + 2 <= b.size()) {
        const unsigned count = byte(at), value = byte(at + 1);
        at += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                if (!put(bpp == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 15))) return Result::damaged;
            continue;
        }
        if (value == 0) {  // end of row
            x = 0, ++y;
            if (y > height) return Result::damaged;
        } else if (value == 1) {
            return Result::ok;
        } else if (value == 2) {
            if (at + 2 > b.size()) return Result::damaged;
            x += byte(at), y += byte(at + 1);
            at += 2;
            if (x > width || y >= height) return Result::damaged;
        } else {
            const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
            if (at + bytes > b.size()) return Result::damaged;
            for (unsigned k = 0; k < value; ++k) {
                const unsigned index = bpp == 8 ? byte(at + k) : (k % 2 == 0 ? byte(at + k / 2) >> 4 : byte(at + k / 2) & 15);
                if (!put(index)) return Result::damaged;
            }
            at += bytes + bytes % 2;
        }
    }
    return Result::damaged;  // no end-of-bitmap escape
}

}  // namespace

Result read(std::string_view b, const std::function<bool(std::uint64_t, std::uint64_t)>& admit, Image& out,
            std::string& contradiction) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return Result::unreadable;
    const std::uint32_t pixelOffset = u32(b, 10);
    const std::uint32_t headerSize = u32(b, 14);
    if (std::find(std::begin(kHeaderSizes), std::end(kHeaderSizes), headerSize) == std::end(kHeaderSizes)) {
        contradiction = ImageDecoder::bmpHeaderSizeMessage(headerSize);
        return Result::contradicts;
    }
    std::int64_t width = 0, height = 0;
    std::uint32_t bpp = 0, compression = kRGB, colorsUsed = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = u16(b, 18);
        height = static_cast<std::int16_t>(u16(b, 20));
        bpp = u16(b, 24);
        paletteEntry = 3;
    } else if (b.size() >= 14 + static_cast<size_t>(headerSize)) {
        width = static_cast<std::int32_t>(u32(b, 18));
        height = static_cast<std::int32_t>(u32(b, 22));
        bpp = u16(b, 28);
        compression = u32(b, 30);
        colorsUsed = u32(b, 46);
    } else {
        return Result::unreadable;
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) return Result::unreadable;
    if (!admit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) return Result::refused;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);

    // Masks: inside the header from its version 2 on, else right after the 40-byte header.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    size_t afterHeader = 14 + headerSize;
    if (headerSize == kOs2HeaderSize && (compression == kBitFields || compression == kOs2RunLength24)) {
        return Result::unsupported;  // the second OS/2 form's Huffman and 24-bit run-length codings
    } else if (compression == kBitFields || compression == kAlphaBitFields) {
        if (bpp != 16 && bpp != 32) return Result::unreadable;
        const size_t count = compression == kAlphaBitFields ? 4 : 3;
        size_t at = 54;
        if (headerSize == 40) {
            afterHeader += count * 4;
        } else if (headerSize < 52) {
            return Result::unreadable;
        }
        if (b.size() < at + count * 4) return Result::unreadable;
        for (size_t k = 0; k < count; ++k) masks[k] = u32(b, at + 4 * k);
        if (headerSize >= 56) masks[3] = u32(b, 66);
    } else if (compression == kRLE8 || compression == kRLE4) {
        // Run-length rows are stored from the bottom up only.
        if (bpp != (compression == kRLE8 ? 8u : 4u) || topDown) return Result::unreadable;
    } else if (compression == kRGB) {
        if (bpp == 16) {
            masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
        } else if (bpp == 32 || bpp == 24) {
            masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
        }
    } else {
        return Result::unsupported;  // embedded JPEG or PNG, 24-bit runs, CMYK forms
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Result::unreadable;

    Palette palette{};
    size_t entries = 0;
    if (bpp <= 8) {
        entries = colorsUsed == 0 || colorsUsed > (1u << bpp) ? (1u << bpp) : colorsUsed;
        if (afterHeader + entries * paletteEntry > b.size()) return Result::unreadable;
        for (size_t k = 0; k < entries; ++k) {
            const size_t at = afterHeader + k * paletteEntry;
            palette[k] = {static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 1]),
                          static_cast<std::uint8_t>(b[at])};
        }
    }

    // The pixels follow the headers, the masks and the palette: an offset into them would read header or
    // palette bytes as pixels and shift the picture.
    const size_t headersEnd = afterHeader + entries * paletteEntry;
    if (pixelOffset < headersEnd) {
        contradiction = ImageDecoder::bmpPixelOffsetMessage(pixelOffset, headersEnd);
        return Result::contradicts;
    }
    if (pixelOffset > b.size()) return Result::damaged;
    if (compression == kRLE8 || compression == kRLE4) {
        if (!sizeAsStated(b)) return Result::damaged;
        // The data is checked to its end-of-bitmap escape before the picture is made: a header that claims
        // more rows than the runs reach costs nothing when the runs break off.
        const Result runs = readRunLength(b, pixelOffset, bpp, palette, entries, width, height, nullptr);
        if (runs != Result::ok) return runs;
        out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        return readRunLength(b, pixelOffset, bpp, palette, entries, width, height, out.rgba.data());
    }
    // Uncompressed rows: the file must hold every one of them before the picture is made.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(height) > b.size() - pixelOffset) return Result::tooLittleData;
    if (!sizeAsStated(b)) return Result::damaged;

    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (std::int64_t row = 0; row < height; ++row) {
        const std::int64_t fileRow = topDown ? row : height - 1 - row;
        const auto* src = reinterpret_cast<const unsigned char*>(b.data()) + pixelOffset + fileRow * stride;
        std::uint8_t* dst = out.rgba.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
        for (std::int64_t col = 0; col < width; ++col, dst += 4) {
            std::uint8_t r, g, bl, a = 255;
            if (bpp <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(col) * bpp;
                const unsigned shift = 8 - bpp - bit % 8;
                const unsigned index = (src[bit / 8] >> shift) & ((1u << bpp) - 1);
                if (index >= entries) return Result::damaged;
                r = palette[index][0], g = palette[index][1], bl = palette[index][2];
            } else {
                std::uint32_t v = 0;
                const unsigned char* p = src + col * (bpp / 8);
                for (unsigned k = 0; k < bpp / 8; ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
                r = red(v, 0), g = green(v, 0), bl = blue(v, 0), a = alpha(v, 255);
            }
            dst[0] = static_cast<std::uint8_t>((r * a + 127) / 255);
            dst[1] = static_cast<std::uint8_t>((g * a + 127) / 255);
            dst[2] = static_cast<std::uint8_t>((bl * a + 127) / 255);
            dst[3] = a;
        }
    }
    return Result::ok;
}

}  // namespace qv::BmpReader
