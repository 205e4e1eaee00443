// Decoding the image formats of reliefs: one ramp per format, transparency, refusals and damaged files.
#include "platform/Image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace qv {
namespace {

using test::thrownMessage;

std::string fixture(const std::string& name) { return test::readAll(std::string(QUORVANE_FIXTURES) + "/" + name); }

int rampLevel(int column) { return static_cast<int>(std::lround(column * 255 / 199.0)); }

void appendU32(std::string& b, std::uint32_t v, bool bigEndian = false) {
    for (int k = 0; k < 4; ++k) b += static_cast<char>(v >> (bigEndian ? 24 - 8 * k : 8 * k));
}
void appendU16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
}

TEST(ImageDecoder, EveryFormatGivesTheRamp) {
    const struct {
        const char* file;
        int tolerance;
    } cases[] = {{"ramp.png", 0}, {"ramp.tif", 0}, {"ramp.webp", 0}, {"ramp.gif", 0},
                 {"ramp.bmp", 0}, {"ramp.jpg", 3}, {"ramp.heic", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Image image = ImageDecoder::decode(fixture(c.file));
        ASSERT_EQ(image.width, 200);
        ASSERT_EQ(image.height, 100);
        int worst = 0;
        for (int r = 0; r < 100; ++r)
            for (int col = 0; col < 200; ++col) {
                const std::uint8_t* p = image.pixel(col, r);
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(p[k] - rampLevel(col)));
                EXPECT_EQ(p[3], 255);
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(ImageDecoder, AnimationsGiveTheirFirstFrame) {
    for (const char* name : {"two-frames.gif", "two-frames.webp"}) {
        const Image image = ImageDecoder::decode(fixture(name));
        ASSERT_EQ(image.width, 8) << name;
        ASSERT_EQ(image.height, 4) << name;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(std::vector<int>(image.pixel(c, r), image.pixel(c, r) + 4), (std::vector<int>{200, 0, 0, 255})) << name;
    }
}

TEST(ImageDecoder, HalfTransparentPngIsPremultiplied) {
    const Image image = ImageDecoder::decode(fixture("ramp-half-transparent.png"));
    ASSERT_EQ(image.width, 200);
    for (int col : {0, 100, 199}) {
        EXPECT_EQ(image.pixel(col, 50)[3], 128);
        EXPECT_NEAR(image.pixel(col, 50)[0], rampLevel(col) * 128 / 255.0, 1);
    }
}

TEST(ImageDecoder, RefusesWhatIsNoPicture) {
    const std::string unreadable = "Nie można odczytać obrazu.";
    EXPECT_EQ(thrownMessage([] { ImageDecoder::decode(fixture("not-an-image.png")); }), unreadable);
    EXPECT_EQ(thrownMessage([] { ImageDecoder::decode(""); }), unreadable);
    EXPECT_EQ(thrownMessage([] { ImageDecoder::decode("BM"); }), unreadable);
    // Damaged copies of every fixture: refused or read, never a crash or a stop.
    for (const char* name : {"ramp.png", "ramp.jpg", "ramp.tif", "ramp.webp", "ramp.gif", "ramp.bmp", "ramp.heic"}) {
        const std::string bytes = fixture(name);
        for (size_t cut : {size_t{8}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
            const std::string message = thrownMessage([&] { ImageDecoder::decode(bytes.substr(0, cut)); });
            EXPECT_TRUE(message.empty() || message == unreadable) << name << " " << cut << " " << message;
        }
        std::string flipped = bytes;
        for (size_t k = 20; k < flipped.size(); k += 97) flipped[k] = static_cast<char>(flipped[k] ^ 0x5A);
        const std::string message = thrownMessage([&] { ImageDecoder::decode(flipped); });
        EXPECT_TRUE(message.empty() || message == unreadable || message == ImageDecoder::tooLargeMessage) << name;
    }
}

// A 64 × 32 grey TIFF of one-row strips with its directory first: a copy cut short loses strips, not the
// directory, so the reader sees the picture's size and must notice the missing rows.
std::string stripTiff() {
    const std::uint32_t width = 64, height = 32, entries = 9;
    const std::uint32_t offsets = 8 + 2 + entries * 12 + 4, counts = offsets + 4 * height, data = counts + 4 * height;
    std::string b = std::string("II*\0", 4);
    appendU32(b, 8);
    appendU16(b, entries);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        appendU16(b, tag);
        appendU16(b, type);
        appendU32(b, count);
        if (type == 3) {
            appendU16(b, static_cast<std::uint16_t>(value));
            appendU16(b, 0);
        } else {
            appendU32(b, value);
        }
    };
    entry(256, 3, 1, width);       // width
    entry(257, 3, 1, height);      // length
    entry(258, 3, 1, 8);           // bits per sample
    entry(259, 3, 1, 1);           // no compression
    entry(262, 3, 1, 1);           // black is zero
    entry(273, 4, height, offsets);
    entry(277, 3, 1, 1);           // samples per pixel
    entry(278, 3, 1, 1);           // rows per strip
    entry(279, 4, height, counts);
    appendU32(b, 0);
    for (std::uint32_t r = 0; r < height; ++r) appendU32(b, data + r * width);
    for (std::uint32_t r = 0; r < height; ++r) appendU32(b, width);
    for (std::uint32_t r = 0; r < height; ++r)
        for (std::uint32_t c = 0; c < width; ++c) b += static_cast<char>(c * 4);
    return b;
}

// A picture whose data ends early is refused in every format the decoder reads, never machined with its
// missing part filled in: each file is cut within its pixel data (the JPEG also at 900 of its 1,767 bytes,
// where its decoder would fill the lower part with grey), and the whole file still reads.
TEST(ImageDecoder, APictureCutShortIsRefusedInEveryFormat) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::size_t> cuts;  // besides a quarter, half, three quarters and 90 %
    } cases[] = {
        {"ramp.png", fixture("ramp.png"), {}},
        {"ramp.jpg", fixture("ramp.jpg"), {900}},
        {"ramp.tif", fixture("ramp.tif"), {}},
        {"TIFF of strips, directory first", stripTiff(), {}},
        {"ramp.webp", fixture("ramp.webp"), {}},
        {"ramp.gif", fixture("ramp.gif"), {}},
        {"ramp.heic", fixture("ramp.heic"), {}},
        {"ramp.bmp", fixture("ramp.bmp"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_GE(ImageDecoder::decode(c.bytes).width, 64);
        std::vector<std::size_t> cuts = c.cuts;
        for (const double part : {0.25, 0.5, 0.75, 0.9}) cuts.push_back(static_cast<std::size_t>(c.bytes.size() * part));
        for (const std::size_t cut : cuts)
            EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(c.bytes.substr(0, cut)); }), ImageDecoder::unreadableMessage)
                << "cut at " << cut << " of " << c.bytes.size();
    }
}

TEST(ImageDecoder, PixelCountIsCheckedFromTheHeader) {
    const std::string tooLarge = "Obraz jest zbyt duży (ponad 100 mln pikseli).";
    // PNG: a valid signature and header chunk of 20000 × 10000 pixels, nothing else.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr = "IHDR";
    appendU32(ihdr, 20000, true);
    appendU32(ihdr, 10000, true);
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);
    appendU32(png, 13, true);
    png += ihdr;
    const auto crc = [](const std::string& chunk) {
        return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
    };
    appendU32(png, crc(ihdr), true);
    appendU32(png, 0, true);  // an empty first data chunk: the header is read up to here
    png += "IDAT";
    appendU32(png, crc("IDAT"), true);
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(png); }), tooLarge);

    // BMP: 20000 × -10000 (top-down), header only.
    std::string bmp = "BM";
    appendU32(bmp, 54), appendU32(bmp, 0), appendU32(bmp, 54), appendU32(bmp, 40);
    appendU32(bmp, 20000), appendU32(bmp, static_cast<std::uint32_t>(-10000));
    appendU16(bmp, 1), appendU16(bmp, 24);
    bmp += std::string(24, '\0');
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(bmp); }), tooLarge);

    // GIF: a 65535 × 65535 screen and the first image's descriptor.
    std::string gif = "GIF89a";
    appendU16(gif, 65535), appendU16(gif, 65535);
    gif += std::string("\x00\x00\x00", 3);
    gif += ',';
    appendU16(gif, 0), appendU16(gif, 0), appendU16(gif, 65535), appendU16(gif, 65535);
    gif += std::string("\x00\x08\x02\x4C\x01\x00\x3B", 7);  // no local colours, LZW size 8, a data block, end
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(gif); }), tooLarge);

    // Exactly at the limit is not refused for its size (it fails later, having no pixels).
    std::string limit = bmp;
    limit.replace(18, 8, std::string("\x10\x27\x00\x00\xF0\xD8\xFF\xFF", 8));  // 10000 × -10000
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(limit); }), "Nie można odczytać obrazu.");
}

TEST(ImageDecoder, TheCallersSizeCheckSeesTheHeaderBeforeAnyCanvas) {
    const struct {
        const char* file;
        std::uint64_t width, height;
    } cases[] = {{"ramp.png", 200, 100},      {"ramp.jpg", 200, 100},       {"ramp.tif", 200, 100},
                 {"ramp.webp", 200, 100},     {"ramp.gif", 200, 100},       {"ramp.bmp", 200, 100},
                 {"ramp.heic", 200, 100},     {"two-frames.gif", 8, 4},     {"two-frames.webp", 8, 4},
                 {"long-canvas.webp", 8, 3'276'804}};
    for (const auto& c : cases) {
        const std::string bytes = fixture(c.file);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
        const auto refuse = [&](std::uint64_t width, std::uint64_t height) -> std::optional<std::string> {
            seen.emplace_back(width, height);
            return "za duży";
        };
        const auto growth = test::peakMemoryGrowth([&] {
            EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(bytes, refuse); }), "za duży") << c.file;
        });
        EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{c.width, c.height}})) << c.file;
        // The animation decoder would have allocated two canvases of 105 MB for the long one.
        if (growth) {
            EXPECT_LT(*growth, 32'000'000u) << c.file;
        }
        const auto accept = [](std::uint64_t, std::uint64_t) -> std::optional<std::string> { return std::nullopt; };
        if (c.height < 1000) {
            EXPECT_EQ(ImageDecoder::decode(bytes, accept).width, static_cast<int>(c.width)) << c.file;
        }
    }
}

TEST(ImageDecoder, BmpBitFieldsWithAlphaTopDown) {
    // 2 × 1, 32 bits, masks R 0xFF0000, G 0xFF00, B 0xFF, A 0xFF000000 in a version 3 header (56 bytes).
    std::string b = "BM";
    appendU32(b, 14 + 56 + 8), appendU32(b, 0), appendU32(b, 14 + 56), appendU32(b, 56);
    appendU32(b, 2), appendU32(b, static_cast<std::uint32_t>(-1));
    appendU16(b, 1), appendU16(b, 32);
    appendU32(b, 3), appendU32(b, 8), appendU32(b, 0), appendU32(b, 0), appendU32(b, 0), appendU32(b, 0);
    appendU32(b, 0xFF0000), appendU32(b, 0xFF00), appendU32(b, 0xFF), appendU32(b, 0xFF000000);
    appendU32(b, 0xFF204060);  // opaque (0x20, 0x40, 0x60)
    appendU32(b, 0x80FFFFFF);  // white at alpha 128
    const Image image = ImageDecoder::decode(b);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    EXPECT_EQ(std::vector<int>(image.rgba.begin(), image.rgba.end()), (std::vector<int>{0x20, 0x40, 0x60, 255, 128, 128, 128, 128}));
}

}  // namespace
}  // namespace qv
