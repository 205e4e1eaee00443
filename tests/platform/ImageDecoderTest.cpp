// Decoding the image formats of reliefs: one ramp per format, transparency, refusals and damaged files.
#include "platform/Image.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "PictureFiles.h"
#include "TestSupport.h"

namespace qv {
namespace {

using namespace std::string_literals;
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
    // Two bytes that begin like a bitmap are a bitmap without its headers.
    EXPECT_EQ(thrownMessage([] { ImageDecoder::decode("BM"); }), ImageDecoder::damagedMessage);
    // Damaged copies of every fixture: refused or read, never a crash or a stop.
    for (const char* name : {"ramp.png", "ramp.jpg", "ramp.tif", "ramp.webp", "ramp.gif", "ramp.bmp", "ramp.heic"}) {
        const std::string bytes = fixture(name);
        for (size_t cut : {size_t{8}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
            const std::string message = thrownMessage([&] { ImageDecoder::decode(bytes.substr(0, cut)); });
            EXPECT_TRUE(message.empty() || message.starts_with(unreadable)) << name << " " << cut << " " << message;
        }
        std::string flipped = bytes;
        for (size_t k = 20; k < flipped.size(); k += 97) flipped[k] = static_cast<char>(flipped[k] ^ 0x5A);
        const std::string message = thrownMessage([&] { ImageDecoder::decode(flipped); });
        EXPECT_TRUE(message.empty() || message.starts_with(unreadable) || message == ImageDecoder::tooLargeMessage) << name;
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
// where its decoder would fill the lower part with grey), and the whole file still reads. The refusal says
// why: the data is damaged or too little for the picture's size.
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
        for (const std::size_t cut : cuts) {
            const std::string message = thrownMessage([&] { ImageDecoder::decode(c.bytes.substr(0, cut)); });
            EXPECT_TRUE(message == ImageDecoder::damagedMessage || message.starts_with("Nie można odczytać obrazu. Plik ma za mało danych"))
                << "cut at " << cut << " of " << c.bytes.size() << ": " << message;
        }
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
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(limit); }),
              "Nie można odczytać obrazu. Plik ma za mało danych na obraz 10000 × 10000 pikseli.");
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


std::uint32_t crcOf(const std::string& chunk) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size())));
}

// A PNG chunk with its length and checksum (a wrong one when asked).
std::string pngChunk(const std::string& typeAndData, bool badChecksum = false) {
    std::string chunk;
    appendU32(chunk, static_cast<std::uint32_t>(typeAndData.size() - 4), true);
    chunk += typeAndData;
    appendU32(chunk, crcOf(typeAndData) ^ (badChecksum ? 1u : 0u), true);
    return chunk;
}

// Where the JPEG's marker (0xFF, marker) begins.
size_t jpegMarker(const std::string& jpeg, unsigned marker) { return jpeg.find(std::string{'\xFF', static_cast<char>(marker)}); }

// A decoder's warning about the data refuses the picture with the reason, in every decoder that warns:
// bytes between a JPEG's last scan and its end marker ("extraneous bytes before marker 0xd9", after which
// the library would have given the picture), a PNG chunk whose checksum is wrong before and after the
// pixel data, a TIFF directory without its colour interpretation (the library assumes one).
TEST(ImageDecoder, ADecoderWarningAboutTheDataIsARefusal) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const bool progressive : {false, true}) {
        std::string jpeg = test::jpegPicture(48, 32, progressive ? test::JpegScans::progressive : test::JpegScans::interleaved);
        EXPECT_EQ(ImageDecoder::decode(jpeg).width, 48);
        jpeg.insert(jpegMarker(jpeg, 0xD9), std::string(433, '\x3C'));
        cases.emplace_back(progressive ? "progressive JPEG, bytes before its end" : "baseline JPEG, bytes before its end", jpeg);
    }
    const std::string png = test::pngPicture(12, 8);
    const size_t firstData = png.find("IDAT") - 4, end = png.find("IEND") - 4;
    const std::string text = pngChunk("tEXtComment\0a picture"s, true);
    cases.emplace_back("PNG, text chunk with a wrong checksum before the pixels", png.substr(0, firstData) + text + png.substr(firstData));
    cases.emplace_back("PNG, text chunk with a wrong checksum after the pixels", png.substr(0, end) + text + png.substr(end));
    std::string tiff = stripTiff();
    tiff.replace(10 + 4 * 12, 2, std::string("\x01\x80", 2));  // the colour interpretation's tag becomes private
    cases.emplace_back("TIFF without its colour interpretation", tiff);
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(bytes); }), ImageDecoder::damagedMessage) << what;
}

// A GIF is its logical screen with the first image placed at its offset, as viewers show it: a 1 × 1
// image on a 100 × 100 screen is a 100 × 100 picture (the caller's check sees the screen, which passes a
// bound of at least 2 × 2), transparent but for the one pixel. An image reaching past the screen is
// refused.
TEST(ImageDecoder, AGifIsReadAtTheSizeOfItsScreen) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    const auto atLeastTwo = [&](std::uint64_t width, std::uint64_t height) -> std::optional<std::string> {
        seen.emplace_back(width, height);
        if (width < 2 || height < 2) return "Obraz ma za mało pikseli.";
        return std::nullopt;
    };
    const Image image = ImageDecoder::decode(test::gifOnScreen(100, 100, 10, 20, 1, 1), atLeastTwo);
    ASSERT_EQ(image.width, 100);
    ASSERT_EQ(image.height, 100);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{100, 100}}));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::vector<int> expected = x == 10 && y == 20 ? std::vector<int>{0, 255, 0, 255} : std::vector<int>{0, 0, 0, 0};
            ASSERT_EQ(std::vector<int>(image.pixel(x, y), image.pixel(x, y) + 4), expected) << x << " " << y;
        }
    EXPECT_EQ(thrownMessage([] { ImageDecoder::decode(test::gifOnScreen(100, 100, 95, 0, 10, 10)); }), ImageDecoder::damagedMessage);
}

// A header that claims 9000 × 9000 pixels over a small file is refused before the picture's memory is
// taken, in every format: where the format's best compression gives a least size (PNG, JPEG, GIF,
// TIFF of those compressions, BMP) with that reason, elsewhere (lossy and lossless WebP, TIFF of other
// compressions, run-length BMP) when the decoder runs out of data, the picture's memory taken only as its
// rows arrive; a HEIC whose coded picture is smaller than its stated size is damaged.
TEST(ImageDecoder, AHeaderClaimingMoreThanItsDataIsRefusedAtOnce) {
    const std::string tooLittle = ImageDecoder::tooLittleDataMessage(9000, 9000);
    const auto setBe16 = [](std::string& b, size_t at, std::uint16_t v) {
        b[at] = static_cast<char>(v >> 8), b[at + 1] = static_cast<char>(v);
    };
    const auto setLe16 = [](std::string& b, size_t at, std::uint16_t v) {
        b[at] = static_cast<char>(v), b[at + 1] = static_cast<char>(v >> 8);
    };
    std::vector<std::tuple<std::string, std::string, std::string>> cases;  // what, bytes, message

    std::string png = test::pngPicture(12, 8);
    std::string ihdr = png.substr(12, 17);
    ihdr.replace(4, 8, std::string("\0\0\x23\x28\0\0\x23\x28", 8));
    png.replace(8, 25, pngChunk(ihdr));
    cases.emplace_back("PNG", png, tooLittle);
    for (const bool progressive : {false, true}) {
        std::string jpeg = test::jpegPicture(24, 16, progressive ? test::JpegScans::progressive : test::JpegScans::interleaved);
        const size_t frame = jpegMarker(jpeg, progressive ? 0xC2 : 0xC0);
        setBe16(jpeg, frame + 5, 9000), setBe16(jpeg, frame + 7, 9000);
        cases.emplace_back(progressive ? "progressive JPEG" : "baseline JPEG", jpeg, tooLittle);
    }
    std::string tiff = stripTiff();
    setLe16(tiff, 10 + 8, 9000), setLe16(tiff, 10 + 12 + 8, 9000);
    setLe16(tiff, 10 + 7 * 12 + 8, 282);  // the 32 strips' rows, so that the directory holds together
    cases.emplace_back("TIFF", tiff, tooLittle);
    setLe16(tiff, 10 + 3 * 12 + 8, 50000);  // a compression without a known best ratio: no least size
    cases.emplace_back("TIFF, Zstandard", tiff, ImageDecoder::damagedMessage);
    std::string gif = test::gifPicture(12, 8);
    const size_t descriptor = gif.find(',', 13 + 48);
    setLe16(gif, 6, 9000), setLe16(gif, 8, 9000), setLe16(gif, descriptor + 5, 9000), setLe16(gif, descriptor + 7, 9000);
    cases.emplace_back("GIF", gif, tooLittle);
    std::string bmp = "BM";
    appendU32(bmp, 0), appendU32(bmp, 0), appendU32(bmp, 54 + 1024), appendU32(bmp, 40), appendU32(bmp, 9000), appendU32(bmp, 9000);
    appendU16(bmp, 1), appendU16(bmp, 8), appendU32(bmp, 0);
    bmp += std::string(20, '\0') + std::string(1024, '\x40') + std::string(100, '\x01');
    cases.emplace_back("BMP", bmp, tooLittle);
    std::string runs = bmp;
    runs[30] = 1;  // run-length: runs of 200 pixels that end without the end-of-bitmap escape
    runs.replace(54 + 1024, 100, std::string(100, '\xC8'));
    cases.emplace_back("run-length BMP", runs, ImageDecoder::damagedMessage);
    std::string moves = runs;  // moves to the last row and draws there, but the bitmap never ends
    moves.replace(54 + 1024, 100, "");
    for (int k = 0; k < 35; ++k) moves += std::string("\x00\x02\x00\xFA", 4);
    moves += std::string("\x00\x02\x00\xF9\x02\x01", 6);
    cases.emplace_back("run-length BMP moved to its last row", moves, ImageDecoder::damagedMessage);
    {
        const std::vector<std::uint8_t> pixels = test::patternRgb(16, 16, 3);
        std::uint8_t* encoded = nullptr;
        const size_t size = WebPEncodeRGB(pixels.data(), 16, 16, 48, 90, &encoded);
        std::string lossy(reinterpret_cast<const char*>(encoded), size);
        WebPFree(encoded);
        setLe16(lossy, 26, 9000), setLe16(lossy, 28, 9000);
        cases.emplace_back("lossy WebP", lossy, tooLittle);
        // The same data as the first frame of an animation whose canvas is the frame's size.
        const auto append24 = [](std::string& b, std::uint32_t v) {
            for (int k = 0; k < 3; ++k) b += static_cast<char>(v >> (8 * k));
        };
        std::string animation = "RIFF____WEBPVP8X";
        appendU32(animation, 10), animation += std::string("\x02\0\0\0", 4), append24(animation, 8999), append24(animation, 8999);
        animation += "ANIM", appendU32(animation, 6), appendU32(animation, 0), appendU16(animation, 0);
        const std::string frame = lossy.substr(12);
        animation += "ANMF", appendU32(animation, static_cast<std::uint32_t>(16 + frame.size()));
        append24(animation, 0), append24(animation, 0), append24(animation, 8999), append24(animation, 8999);
        append24(animation, 100), animation += '\0', animation += frame;
        for (int k = 0; k < 4; ++k) animation[4 + k] = static_cast<char>((animation.size() - 8) >> (8 * k));
        cases.emplace_back("lossy WebP animation", animation, tooLittle);
    }
    std::string lossless = test::webpPicture(16, 16, true);
    const std::uint32_t header = static_cast<std::uint32_t>(8999 | 8999 << 14) | (test::le32(lossless, 21) & 0xF0000000u);
    for (int k = 0; k < 4; ++k) lossless[21 + k] = static_cast<char>(header >> (8 * k));
    cases.emplace_back("lossless WebP", lossless, ImageDecoder::damagedMessage);
    std::string heic = fixture("ramp.heic");
    const size_t extent = heic.find("ispe");
    appendU32(heic, 0);  // keeps the file's length; the size is written over the stored one
    heic.replace(extent + 8, 8, std::string("\0\0\x23\x28\0\0\x23\x28", 8));
    heic.resize(heic.size() - 4);
    cases.emplace_back("HEIC", heic, ImageDecoder::damagedMessage);

    for (const auto& [what, bytes, message] : cases) {
        std::string thrown;
        const auto decode = [&] { thrown = thrownMessage([&] { ImageDecoder::decode(bytes); }); };
        // The lossless WebP decoder of libwebp reserves the whole picture, and its own copy of it, as soon
        // as it has read the header, before any pixel (the format has no least size: a picture of one
        // colour takes no bits per pixel, so a file this small may hold the whole picture): what it asks
        // for is address space until its rows are written, so that case is held to the memory the decoding
        // writes, in every build (under a sanitizer not counting the sanitizer's own memory, which for the
        // release of those blocks alone is half their size under ThreadSanitizer).
        const bool reservedByLibrary = what == "lossless WebP";
        const auto growth = reservedByLibrary ? test::peakWrittenGrowth(decode) : test::peakMemoryGrowth(decode);
        EXPECT_EQ(thrown, message) << what;
        // The picture would take 324 MB; what the decoders ask for (their own tables) stays well under a
        // third of that.
        if (growth) {
            EXPECT_LT(*growth, 100'000'000u) << what;
        }
    }
}

// A bitmap of the given compression (1: 8-bit runs, 2: 4-bit runs, 4: a JPEG inside) over the pixel data,
// with a palette of 16 colours: colour k is (10 k, 20 k, 5 k).
std::string bmpOf(int width, int height, std::uint32_t compression, std::uint16_t bits, const std::string& data) {
    std::string b = "BM";
    const std::uint32_t offset = 14 + 40 + 64;
    appendU32(b, static_cast<std::uint32_t>(offset + data.size())), appendU32(b, 0), appendU32(b, offset), appendU32(b, 40);
    appendU32(b, static_cast<std::uint32_t>(width)), appendU32(b, static_cast<std::uint32_t>(height));
    appendU16(b, 1), appendU16(b, bits), appendU32(b, compression), appendU32(b, static_cast<std::uint32_t>(data.size()));
    appendU32(b, 2835), appendU32(b, 2835), appendU32(b, 16), appendU32(b, 0);
    for (std::uint32_t k = 0; k < 16; ++k) appendU32(b, (k * 10) << 16 | (k * 20) << 8 | k * 5);
    return b + data;
}

std::vector<int> colourRows(const Image& image) { return std::vector<int>(image.rgba.begin(), image.rgba.end()); }

// Rows of palette indices from the top (-1: a pixel left transparent) as RGBA bytes.
std::vector<int> indexRows(const std::vector<std::vector<int>>& rows) {
    std::vector<int> out;
    for (const auto& row : rows)
        for (int k : row) {
            if (k < 0) out.insert(out.end(), {0, 0, 0, 0});
            else out.insert(out.end(), {10 * k, 20 * k, 5 * k, 255});
        }
    return out;
}

// Run-length bitmaps as image editors write them: runs, absolute runs padded to even bytes, ends of line,
// a move and an early end of the bitmap (what they skip stays transparent), in 8 and 4 bits. Runs or moves
// that leave the image, and data without its end, are refused; a compression the reader does not decode
// is refused naming it.
TEST(ImageDecoder, RunLengthBitmapsAreRead) {
    const std::string rle8("\x03\x01" "\x00\x03\x02\x03\x04\x00" "\x00\x00"  // bottom row: 1 1 1, then 2 3 4
                           "\x02\x05" "\x00\x02\x02\x01" "\x02\x06" "\x00\x00"  // 5 5, move 2 right and 1 up, 6 6
                           "\x01\x07" "\x00\x01", 24);                          // 7, end of the bitmap
    const Image eight = ImageDecoder::decode(bmpOf(6, 4, 1, 8, rle8));
    ASSERT_EQ(eight.width, 6);
    ASSERT_EQ(eight.height, 4);
    EXPECT_EQ(colourRows(eight), indexRows({{7, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, 6, 6}, {5, 5, -1, -1, -1, -1}, {1, 1, 1, 2, 3, 4}}));
    const std::string rle4("\x05\x12" "\x00\x00" "\x00\x03\x34\x50" "\x02\x67" "\x00\x01", 12);  // 1 2 1 2 1; 3 4 5 6 7
    const Image four = ImageDecoder::decode(bmpOf(5, 2, 2, 4, rle4));
    EXPECT_EQ(colourRows(four), indexRows({{3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}}));

    const std::pair<const char*, std::string> damaged[] = {
        {"a run past the end of the row", std::string("\x07\x01\x00\x01", 4)},
        {"a move past the top", std::string("\x00\x02\x00\x04\x00\x01", 6)},
        {"an absolute run past its data", std::string("\x00\x08\x01\x02", 4)},
        {"no end of the bitmap", std::string("\x06\x01\x00\x00", 4)},
        {"an index past the palette", std::string("\x02\x11\x00\x01", 4)},
    };
    for (const auto& [what, data] : damaged)
        EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(bmpOf(6, 4, 1, 8, data)); }), ImageDecoder::damagedMessage) << what;
    EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(bmpOf(6, 4, 4, 0, std::string("\xFF\xD8\xFF\xD9", 4))); }),
              ImageDecoder::bmpCompressionMessage);
}


int tiffWarnings = 0;
void countTiffWarning(const char*, const char*, va_list) { ++tiffWarnings; }

// The picture is read strip by strip (or by rows of tiles) in the file's own order: every orientation that
// flips it and both layouts give what the library gives when it reads the whole picture at once.
TEST(ImageDecoder, TiffOfEveryOrientationAndLayoutMatchesTheWholeReading) {
    const std::filesystem::path folder = test::freshFolder("tiff-orientations");
    const std::uint32_t width = 20, height = 37;
    for (const bool tiled : {false, true})
        for (std::uint16_t orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation) {
            SCOPED_TRACE(std::string(tiled ? "tiles" : "strips") + ", orientation " + std::to_string(orientation));
            const std::string path = (folder / "picture.tif").string();
            TIFF* out = TIFFOpen(path.c_str(), "w");
            ASSERT_TRUE(out);
            TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width), TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8), TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB), TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE), TIFFSetField(out, TIFFTAG_ORIENTATION, orientation);
            const auto colour = [](std::uint32_t x, std::uint32_t y, int k) { return static_cast<std::uint8_t>(x * 12 + y * 5 + k * 80); };
            if (tiled) {
                TIFFSetField(out, TIFFTAG_TILEWIDTH, 16), TIFFSetField(out, TIFFTAG_TILELENGTH, 16);
                std::vector<std::uint8_t> tile(16 * 16 * 3);
                for (std::uint32_t ty = 0; ty < height; ty += 16)
                    for (std::uint32_t tx = 0; tx < width; tx += 16) {
                        for (std::uint32_t k = 0; k < tile.size(); ++k) tile[k] = colour(tx + k / 3 % 16, ty + k / 48, static_cast<int>(k % 3));
                        ASSERT_GE(TIFFWriteTile(out, tile.data(), tx, ty, 0, 0), 0);
                    }
            } else {
                TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 5);
                std::vector<std::uint8_t> row(width * 3);
                for (std::uint32_t y = 0; y < height; ++y) {
                    for (std::uint32_t k = 0; k < row.size(); ++k) row[k] = colour(k / 3, y, static_cast<int>(k % 3));
                    ASSERT_EQ(TIFFWriteScanline(out, row.data(), y, 0), 1);
                }
            }
            TIFFClose(out);
            // A warning of the library's whole reading (it flips but cannot turn a picture) is a refusal.
            tiffWarnings = 0;
            const TIFFErrorHandler before = TIFFSetWarningHandler(countTiffWarning);
            TIFF* in = TIFFOpen(path.c_str(), "r");
            ASSERT_TRUE(in);
            std::vector<std::uint32_t> whole(width * height);
            const bool read = TIFFReadRGBAImageOriented(in, width, height, whole.data(), ORIENTATION_TOPLEFT, 1);
            TIFFClose(in);
            TIFFSetWarningHandler(before);
            ASSERT_TRUE(read);
            if (tiffWarnings > 0) {
                EXPECT_GE(orientation, ORIENTATION_LEFTTOP);
                EXPECT_EQ(thrownMessage([&] { ImageDecoder::decode(test::readAll(path)); }), ImageDecoder::damagedMessage);
                continue;
            }
            const Image image = ImageDecoder::decode(test::readAll(path));
            ASSERT_EQ(image.rgba.size(), whole.size() * 4);
            EXPECT_EQ(std::memcmp(image.rgba.data(), whole.data(), image.rgba.size()), 0);
        }
}

}  // namespace
}  // namespace qv
