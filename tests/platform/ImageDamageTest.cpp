// Pictures of every format damaged at each unit of their structure (a chunk, segment, block, box, header,
// row, directory entry or strip taken out, doubled, or the file cut just before it): each copy gives the
// same picture or is refused, never another picture.
#include "platform/Image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "TestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

unsigned byteAt(const std::string& b, size_t at) { return static_cast<unsigned char>(b[at]); }

// One unit of a file's structure: its bytes and the size fields of the units that hold it (offsets of
// 32-bit fields that count it), which a removal or doubling keeps true.
struct Unit {
    std::string name;
    size_t begin, end;
    std::vector<size_t> holders = {};
};

// ---- The structure of each format, read from the file made by its library.

std::vector<Unit> pngUnits(const std::string& b) {
    std::vector<Unit> units{{"signature", 0, 8}};
    for (size_t at = 8; at + 12 <= b.size();) {
        const size_t end = at + 12 + test::be32(b, at);
        units.push_back({b.substr(at + 4, 4), at, end});
        at = end;
    }
    return units;
}

std::vector<Unit> jpegUnits(const std::string& b) {
    std::vector<Unit> units{{"SOI", 0, 2}};
    for (size_t at = 2; at + 2 <= b.size();) {
        const unsigned marker = byteAt(b, at + 1);
        if (marker == 0xD9) {
            units.push_back({"EOI", at, at + 2});
            break;
        }
        size_t end = at + 2 + (byteAt(b, at + 2) << 8 | byteAt(b, at + 3));
        if (marker == 0xDA)  // the scan's coded data runs to the next marker that is no restart
            while (end + 1 < b.size() &&
                   !(byteAt(b, end) == 0xFF && byteAt(b, end + 1) != 0 && (byteAt(b, end + 1) & 0xF8) != 0xD0))
                ++end;
        units.push_back({"marker " + std::to_string(marker), at, end});
        at = end;
    }
    return units;
}

std::vector<Unit> gifUnits(const std::string& b) {
    std::vector<Unit> units{{"header", 0, 6}, {"screen", 6, 13}};
    size_t at = 13;
    if (byteAt(b, 10) & 0x80) {
        const size_t table = 3u << ((byteAt(b, 10) & 7) + 1);
        units.push_back({"colour table", at, at + table});
        at += table;
    }
    const auto subBlocks = [&](size_t k) {
        while (byteAt(b, k) != 0) k += byteAt(b, k) + 1;
        return k + 1;
    };
    while (at < b.size()) {
        const char c = b[at];
        if (c == '!') {
            const size_t end = subBlocks(at + 2);
            units.push_back({"extension", at, end});
            at = end;
        } else if (c == ',') {
            size_t end = at + 10;
            if (byteAt(b, at + 9) & 0x80) end += 3u << ((byteAt(b, at + 9) & 7) + 1);
            units.push_back({"image descriptor", at, end});
            const size_t data = subBlocks(end + 1);
            units.push_back({"image data", end, data});
            at = data;
        } else {
            units.push_back({"trailer", at, at + 1});
            break;
        }
    }
    return units;
}

std::vector<Unit> webpUnits(const std::string& b) {
    std::vector<Unit> units{{"RIFF header", 0, 12}};
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = test::le32(b, at + 4);
        const size_t end = at + 8 + size + size % 2;
        units.push_back({b.substr(at, 4), at, end, {4}});
        at = end;
    }
    return units;
}

// HEIF boxes, and the boxes inside the containers that hold the picture's description.
void heifBoxes(const std::string& b, size_t at, size_t end, std::vector<size_t> holders, std::vector<Unit>& units) {
    while (at + 8 <= end) {
        const size_t size = test::be32(b, at);
        const std::string type = b.substr(at + 4, 4);
        if (size < 8 || at + size > end) break;
        units.push_back({type, at, at + size, holders});
        std::vector<size_t> inner = holders;
        inner.push_back(at);
        if (type == "meta") heifBoxes(b, at + 12, at + size, inner, units);
        if (type == "iprp" || type == "ipco" || type == "dinf") heifBoxes(b, at + 8, at + size, inner, units);
        at += size;
    }
}

std::vector<Unit> heifUnits(const std::string& b) {
    std::vector<Unit> units;
    heifBoxes(b, 0, b.size(), {}, units);
    return units;
}

// ---- A TIFF of RGB strips put together here, so that its directory entries and strips can be taken out
// or doubled with the offsets kept true.

struct TiffEntry {
    std::uint16_t tag, type;
    std::vector<std::uint32_t> values;
};

struct TiffModel {
    std::vector<TiffEntry> entries;
    std::vector<std::string> strips;

    // The file, and where its directory entries and strips begin.
    std::string bytes(std::vector<size_t>* starts = nullptr) const {
        std::string b = std::string("II*\0", 4);
        const auto put16 = [&](std::uint16_t v) { b += static_cast<char>(v), b += static_cast<char>(v >> 8); };
        const auto put32 = [&](std::uint32_t v) {
            for (int k = 0; k < 4; ++k) b += static_cast<char>(v >> (8 * k));
        };
        put32(8);
        put16(static_cast<std::uint16_t>(entries.size()));
        size_t outside = 8 + 2 + entries.size() * 12 + 4;
        std::string values;
        std::vector<std::uint32_t> stripOffsets, stripCounts;
        size_t data = outside;
        for (const TiffEntry& e : entries) {
            const size_t bytes = (e.tag == 273 || e.tag == 279 ? strips.size() : e.values.size()) * (e.type == 3 ? 2 : 4);
            if (bytes > 4) data += bytes;
        }
        for (const std::string& s : strips) {
            stripOffsets.push_back(static_cast<std::uint32_t>(data));
            stripCounts.push_back(static_cast<std::uint32_t>(s.size()));
            data += s.size();
        }
        for (const TiffEntry& e : entries) {
            if (starts) starts->push_back(b.size());
            const std::vector<std::uint32_t>& v = e.tag == 273 ? stripOffsets : e.tag == 279 ? stripCounts : e.values;
            put16(e.tag), put16(e.type), put32(static_cast<std::uint32_t>(v.size()));
            std::string packed;
            for (std::uint32_t x : v)
                for (int k = 0; k < (e.type == 3 ? 2 : 4); ++k) packed += static_cast<char>(x >> (8 * k));
            if (packed.size() <= 4) {
                b += packed + std::string(4 - packed.size(), '\0');
            } else {
                put32(static_cast<std::uint32_t>(outside + values.size()));
                values += packed;
            }
        }
        put32(0);
        b += values;
        for (const std::string& s : strips) {
            if (starts) starts->push_back(b.size());
            b += s;
        }
        return b;
    }
};

TiffModel tiffPicture(int width, int height, int rowsPerStrip) {
    const std::vector<std::uint8_t> pixels = test::patternRgb(width, height, 3);
    TiffModel m;
    const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    m.entries = {{256, 3, {u(width)}}, {257, 3, {u(height)}}, {258, 3, {8, 8, 8}}, {259, 3, {1}}, {262, 3, {2}},
                 {273, 4, {}},         {277, 3, {3}},         {278, 3, {u(rowsPerStrip)}}, {279, 4, {}}, {284, 3, {1}}};
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; y += rowsPerStrip)
        m.strips.emplace_back(reinterpret_cast<const char*>(pixels.data()) + y * row,
                              row * static_cast<size_t>(std::min(rowsPerStrip, height - y)));
    return m;
}

// ---- A bitmap: 8-bit palette rows, or the same picture run-length coded with a run, an absolute run and
// an end of line in each row.

std::string bmpPicture(int width, int height, bool runLength) {
    std::string rows;
    const auto index = [](int x, int y) { return static_cast<char>((x / 2 + y) % 16); };
    for (int y = height - 1; y >= 0; --y) {
        if (!runLength) {
            for (int x = 0; x < width; ++x) rows += index(x, y);
            rows += std::string(static_cast<size_t>((4 - width % 4) % 4), '\0');
            continue;
        }
        for (int x = 0; x < width; x += 2) rows += '\x02', rows += index(x, y);  // runs of two
        rows += std::string("\0\0", 2);
    }
    if (runLength) rows += std::string("\0\1", 2);
    std::string b = "BM";
    const auto put32 = [&](std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>(v >> (8 * k));
    };
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    put32(static_cast<std::uint32_t>(offset + rows.size())), put32(0), put32(offset), put32(40);
    put32(static_cast<std::uint32_t>(width)), put32(static_cast<std::uint32_t>(height));
    b += std::string("\1\0\x08\0", 4);
    put32(runLength ? 1 : 0), put32(static_cast<std::uint32_t>(rows.size())), put32(2835), put32(2835), put32(16), put32(0);
    for (int k = 0; k < 16; ++k) put32(static_cast<std::uint32_t>(k * 0x0F0A05));
    return b + rows;
}

std::vector<Unit> bmpUnits(const std::string& b, int width, int height, bool runLength) {
    std::vector<Unit> units{{"file header", 0, 14}, {"info header", 14, 54}, {"palette", 54, 118}};
    size_t at = 118;
    for (int y = 0; y < height; ++y) {
        const size_t length = runLength ? static_cast<size_t>(width) + 2 : static_cast<size_t>((width + 3) / 4 * 4);
        units.push_back({"row " + std::to_string(y), at, at + length});
        at += length;
    }
    if (runLength) units.push_back({"end of bitmap", at, b.size()});
    return units;
}

// ---- The check.

struct Outcome {
    std::optional<Image> image;
    std::string message;
};

Outcome decodeOf(const std::string& bytes) {
    Outcome out;
    out.message = thrownMessage([&] { out.image = ImageDecoder::decode(bytes); });
    return out;
}

// The copy gives the original's picture, or is refused as an unreadable picture with a reason.
void expectSameOrRefused(const Image& original, const std::string& copy, const std::string& what) {
    const Outcome outcome = decodeOf(copy);
    if (outcome.image) {
        EXPECT_TRUE(outcome.image->width == original.width && outcome.image->height == original.height &&
                    outcome.image->rgba == original.rgba)
            << what << ": another picture, " << outcome.image->width << " × " << outcome.image->height;
    } else {
        EXPECT_TRUE(outcome.message.starts_with(ImageDecoder::unreadableMessage)) << what << ": " << outcome.message;
    }
}

// Every unit taken out, doubled, and the file cut just before it; the size fields that hold the unit are
// kept true (the file's own sizes are what a damaged copy gets wrong least often).
void expectEveryDamageSameOrRefused(const std::string& bytes, const std::vector<Unit>& units, bool bigEndianSizes) {
    const Image original = ImageDecoder::decode(bytes);
    ASSERT_GE(units.size(), 2u);
    for (const Unit& u : units) {
        const std::string piece = bytes.substr(u.begin, u.end - u.begin);
        const auto resized = [&](std::string copy, std::int64_t delta) {
            for (size_t holder : u.holders) {
                if (bigEndianSizes) test::putBe32(copy, holder, static_cast<std::uint32_t>(test::be32(copy, holder) + delta));
                else test::putLe32(copy, holder, static_cast<std::uint32_t>(test::le32(copy, holder) + delta));
            }
            return copy;
        };
        const auto length = static_cast<std::int64_t>(piece.size());
        expectSameOrRefused(original, resized(bytes.substr(0, u.begin) + bytes.substr(u.end), -length), u.name + " taken out");
        expectSameOrRefused(original, resized(bytes.substr(0, u.end) + piece + bytes.substr(u.end), length), u.name + " doubled");
        if (u.begin > 0) expectSameOrRefused(original, bytes.substr(0, u.begin), "cut before " + u.name);
    }
}

TEST(ImageDamage, PngChunks) {
    const std::string png = test::pngPicture(12, 8);
    expectEveryDamageSameOrRefused(png, pngUnits(png), true);
}

TEST(ImageDamage, JpegSegmentsOneScanProgressiveAndScanPerComponent) {
    for (const auto scans : {test::JpegScans::interleaved, test::JpegScans::progressive, test::JpegScans::perComponent}) {
        SCOPED_TRACE(static_cast<int>(scans));
        const std::string jpeg = test::jpegPicture(24, 16, scans);
        expectEveryDamageSameOrRefused(jpeg, jpegUnits(jpeg), true);
    }
}

TEST(ImageDamage, GifBlocks) {
    const std::string gif = test::gifPicture(12, 8);
    expectEveryDamageSameOrRefused(gif, gifUnits(gif), true);
}

TEST(ImageDamage, WebpChunksLosslessAndLossyWithAlpha) {
    for (const bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy with alpha");
        const std::string webp = test::webpPicture(12, 8, lossless);
        expectEveryDamageSameOrRefused(webp, webpUnits(webp), false);
    }
}

TEST(ImageDamage, HeicBoxes) {
    const std::optional<std::string> heic = test::heicPicture(64, 64);
    ASSERT_TRUE(heic) << "this libheif has no HEVC encoder";
    expectEveryDamageSameOrRefused(*heic, heifUnits(*heic), true);
}

TEST(ImageDamage, BmpHeadersAndRowsPlainAndRunLength) {
    for (const bool runLength : {false, true}) {
        SCOPED_TRACE(runLength ? "RLE8" : "8-bit rows");
        const std::string bmp = bmpPicture(6, 4, runLength);
        expectEveryDamageSameOrRefused(bmp, bmpUnits(bmp, 6, 4, runLength), false);
    }
}

TEST(ImageDamage, TiffDirectoryEntriesAndStrips) {
    const TiffModel model = tiffPicture(8, 6, 2);
    std::vector<size_t> starts;
    const std::string tiff = model.bytes(&starts);
    const Image original = ImageDecoder::decode(tiff);
    ASSERT_EQ(original.width, 8);
    // Each directory entry and each strip taken out, then doubled (the offsets written for the new layout).
    const auto eachRemovedAndDoubled = [&](auto TiffModel::*list, const std::string& kind, const auto& name) {
        for (size_t k = 0; k < (model.*list).size(); ++k) {
            TiffModel removed = model, doubled = model;
            const auto at = static_cast<std::ptrdiff_t>(k);
            (removed.*list).erase((removed.*list).begin() + at);
            (doubled.*list).insert((doubled.*list).begin() + at, (model.*list)[k]);
            expectSameOrRefused(original, removed.bytes(), kind + " " + name(k) + " taken out");
            expectSameOrRefused(original, doubled.bytes(), kind + " " + name(k) + " doubled");
        }
    };
    eachRemovedAndDoubled(&TiffModel::entries, "entry", [&](size_t k) { return std::to_string(model.entries[k].tag); });
    eachRemovedAndDoubled(&TiffModel::strips, "strip", [](size_t k) { return std::to_string(k); });
    for (size_t start : starts) expectSameOrRefused(original, tiff.substr(0, start), "cut at " + std::to_string(start));
}

// ---- Headers that contradict their own file: an offset that points into the headers, a size the format
// does not define, a frame smaller than its data. Each is refused, named where the format lets the reader
// see it; bytes after the data change nothing.

// The copy with the 16-bit little-endian number at `at` replaced.
std::string withLe16(std::string b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF), b[at + 1] = static_cast<char>(v >> 8);
    return b;
}
std::string withBe16(std::string b, size_t at, unsigned v) {
    b[at] = static_cast<char>(v >> 8), b[at + 1] = static_cast<char>(v & 0xFF);
    return b;
}
std::string withLe32(std::string b, size_t at, std::uint32_t v) {
    test::putLe32(b, at, v);
    return b;
}

// A PNG whose header gives another size, its checksum made true again.
std::string pngSized(std::string b, std::uint32_t width, std::uint32_t height) {
    test::putBe32(b, 16, width), test::putBe32(b, 20, height);
    test::putBe32(b, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data() + 12), 17)));
    return b;
}

// The first unit of that name.
const Unit& unitNamed(const std::vector<Unit>& units, const std::string& name) {
    for (const Unit& u : units)
        if (u.name == name) return u;
    throw std::runtime_error("no unit " + name);
}

// The copy whose first item in the HEIF item location box (versions 0 and 1, as libheif writes it) has
// its data at `to`: its base offset 0 and its first extent's offset `to`.
std::string heifFirstItemAt(std::string b, std::uint64_t to) {
    const std::vector<Unit> boxes = heifUnits(b);
    const Unit& iloc = unitNamed(boxes, "iloc");
    const size_t version = byteAt(b, iloc.begin + 8);
    const size_t offsetSize = byteAt(b, iloc.begin + 12) >> 4, baseSize = byteAt(b, iloc.begin + 13) >> 4;
    const size_t indexSize = version == 1 ? byteAt(b, iloc.begin + 13) & 15 : 0;
    size_t at = iloc.begin + 14 + 2 + 2 + (version == 1 ? 2 : 0) + 2;  // count, id, method, data reference
    const auto put = [&b](size_t place, size_t size, std::uint64_t v) {
        for (size_t k = 0; k < size; ++k) b[place + k] = static_cast<char>(v >> (8 * (size - 1 - k)));
    };
    put(at, baseSize, 0);
    at += baseSize + 2 + indexSize;  // the extent count and index
    put(at, offsetSize, to);
    return b;
}

TEST(ImageDamage, HeadersThatContradictTheirFile) {
    struct Case {
        std::string what;
        std::string bytes;
        std::string original;     // the file it was made from
        std::string message;      // the named refusal; empty: refused as unreadable, or the same picture
        bool samePicture = false;
    };
    std::vector<Case> cases;

    // BMP: 8-bit rows and run-length data after a 14 + 40-byte header and a 16-colour palette (118 B).
    const std::string bmp = bmpPicture(6, 4, false), rle = bmpPicture(6, 4, true);
    cases.push_back({"BMP pixels at 117", withLe32(bmp, 10, 117), bmp, ImageDecoder::bmpPixelOffsetMessage(117, 118)});
    cases.push_back({"BMP pixels at 53", withLe32(bmp, 10, 53), bmp, ImageDecoder::bmpPixelOffsetMessage(53, 118)});
    cases.push_back({"BMP header of 41 B", withLe32(bmp, 14, 41), bmp, ImageDecoder::bmpHeaderSizeMessage(41)});
    cases.push_back({"BMP header of 1000 B", withLe32(bmp, 14, 1000), bmp, ImageDecoder::bmpHeaderSizeMessage(1000)});
    cases.push_back({"BMP runs inside the palette", withLe32(rle, 10, 100), rle, ImageDecoder::bmpPixelOffsetMessage(100, 118)});
    cases.push_back({"BMP runs inside the header", withLe32(rle, 10, 54), rle, ImageDecoder::bmpPixelOffsetMessage(54, 118)});
    for (const std::string* b : {&bmp, &rle}) {
        const std::string longer = *b + std::string(7, '\x5A');
        cases.push_back({"BMP with bytes after its data", withLe32(longer, 2, static_cast<std::uint32_t>(longer.size())), *b,
                         "", true});
    }

    // GIF: a 12 × 8 frame on a 12 × 8 screen; the frame (and the screen) told a pixel narrower or lower.
    const std::string gif = test::gifPicture(12, 8);
    const size_t frame = unitNamed(gifUnits(gif), "image descriptor").begin;
    cases.push_back({"GIF frame 11 wide", withLe16(gif, frame + 5, 11), gif, ImageDecoder::gifExtraPixelsMessage(11, 8)});
    cases.push_back({"GIF frame 7 high", withLe16(gif, frame + 7, 7), gif, ImageDecoder::gifExtraPixelsMessage(12, 7)});
    cases.push_back({"GIF frame and screen 11 wide", withLe16(withLe16(gif, frame + 5, 11), 6, 11), gif,
                     ImageDecoder::gifExtraPixelsMessage(11, 8)});
    const std::string wideScreen = test::gifOnScreen(16, 8, 0, 0, 12, 8);
    const size_t wideFrame = unitNamed(gifUnits(wideScreen), "image descriptor").begin;
    cases.push_back({"GIF frame 13 wide", withLe16(wideScreen, wideFrame + 5, 13), wideScreen, ""});
    cases.push_back({"GIF with bytes after its trailer", gif + "\x21\x00junk", gif, "", true});

    // TIFF: the 8-byte header, the directory at 8 (its entries and the values stored outside them), then
    // three strips; a strip moved into each of them.
    const TiffModel model = tiffPicture(8, 6, 2);
    const std::string tiff = model.bytes();
    const size_t entries = 10, directoryEnd = entries + model.entries.size() * 12 + 4;
    size_t stripOffsets = 0;
    for (size_t k = 0; k < model.entries.size(); ++k)
        if (test::le32(tiff, entries + 12 * k) % 65536 == 273) stripOffsets = test::le32(tiff, entries + 12 * k + 8);
    ASSERT_GT(stripOffsets, directoryEnd);
    for (const std::uint32_t at : {std::uint32_t{4}, std::uint32_t{8 + 2 + 12}, static_cast<std::uint32_t>(directoryEnd),
                                   static_cast<std::uint32_t>(test::le32(tiff, stripOffsets) - 10)})
        cases.push_back({"TIFF strip 0 at " + std::to_string(at), withLe32(tiff, stripOffsets, at), tiff,
                         ImageDecoder::tiffDataOffsetMessage(at)});
    cases.push_back({"TIFF strip 2 at 0", withLe32(tiff, stripOffsets + 8, 0), tiff, ImageDecoder::tiffDataOffsetMessage(0)});
    cases.push_back({"TIFF with bytes after its strips", tiff + "trailing", tiff, "", true});

    // PNG, JPEG and WebP: a size in the header that the data does not fill or overfills.
    const std::string png = test::pngPicture(12, 8);
    cases.push_back({"PNG 11 wide", pngSized(png, 11, 8), png, ""});
    cases.push_back({"PNG 7 high", pngSized(png, 12, 7), png, ""});
    cases.push_back({"PNG 12 × 9", pngSized(png, 12, 9), png, ""});
    cases.push_back({"PNG with bytes after its end", png + "trailing", png, "", true});
    // A JPEG of 2 × 2 blocks of 16 × 16 pixels: a size of fewer blocks leaves coded data over (a size within
    // the same blocks is the same data, which no reader can tell from a picture cut smaller).
    const std::string jpeg = test::jpegPicture(32, 32, test::JpegScans::interleaved);
    const size_t sof = unitNamed(jpegUnits(jpeg), "marker 192").begin;
    cases.push_back({"JPEG 16 high", withBe16(jpeg, sof + 5, 16), jpeg, ""});
    cases.push_back({"JPEG 16 wide", withBe16(jpeg, sof + 7, 16), jpeg, ""});
    cases.push_back({"JPEG with bytes after its end", jpeg + "trailing", jpeg, "", true});
    const std::string webp = test::webpPicture(12, 8, false);
    const size_t vp8x = unitNamed(webpUnits(webp), "VP8X").begin;
    cases.push_back({"WebP canvas 11 wide", withLe16(webp, vp8x + 12, 10), webp, ""});  // stored less one
    cases.push_back({"WebP with bytes after its data", webp + "trailing", webp, "", true});

    // HEIC: the picture's data placed inside the file's own description box.
    if (const std::optional<std::string> heic = test::heicPicture(64, 64)) {
        const std::vector<Unit> boxes = heifUnits(*heic);
        const Unit &meta = unitNamed(boxes, "meta"), &mdat = unitNamed(boxes, "mdat");
        for (const size_t at : {size_t{0}, meta.begin + 20, meta.end - 4})
            cases.push_back({"HEIC data at " + std::to_string(at), heifFirstItemAt(*heic, at), *heic,
                             ImageDecoder::heifDataOffsetMessage(at)});
        // Its own place, written without a base offset, is the same picture; so is the file with bytes after it.
        cases.push_back({"HEIC data where it is", heifFirstItemAt(*heic, mdat.begin + 8), *heic, "", true});
        cases.push_back({"HEIC with bytes after its boxes", *heic + "trailing", *heic, "", true});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image original = ImageDecoder::decode(c.original);
        const Outcome outcome = decodeOf(c.bytes);
        if (c.samePicture) {
            ASSERT_TRUE(outcome.image) << outcome.message;
            EXPECT_TRUE(outcome.image->width == original.width && outcome.image->height == original.height &&
                        outcome.image->rgba == original.rgba);
        } else if (!c.message.empty()) {
            EXPECT_EQ(outcome.message, c.message);
        } else {
            EXPECT_FALSE(outcome.image) << outcome.image->width << " × " << outcome.image->height;
            EXPECT_TRUE(outcome.message.starts_with(ImageDecoder::unreadableMessage)) << outcome.message;
        }
    }
}

}  // namespace
}  // namespace qv
