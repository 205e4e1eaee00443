// Image decoding: the format is told from the first bytes; the size is read from the header and checked,
// with whether the file's data can fill it, before any pixel is decoded; every library's errors and
// warnings about the data end in a refusal, never in a message on the terminal, a stopped program or a
// picture with parts made up.
#include "platform/Image.h"

#include <gif_lib.h>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/BmpReader.h"
#include "platform/CAMError.h"
#include "platform/ImageStructure.h"

namespace qv::ImageDecoder {

namespace {

// damaged: a file of the format whose data does not give its picture; unreadable: no picture of a known
// format; refused: the gate's refusal stands.
enum class Result { ok, damaged, unreadable, refused };

// The size check of one decoding: the pixel cap, then the caller's own, then whether the data can fill
// the picture; remembers the refusal.
class Gate {
public:
    explicit Gate(const SizeCheck& check) : check_(check) {}

    // Whether a picture of this many pixels (as the header gives them) may be decoded.
    bool admit(std::uint64_t width, std::uint64_t height) {
        // Header fields are at most 32 bits wide, so the product does not overflow.
        if (width * height > maxPixels) {
            refusal_ = tooLargeMessage;
            return false;
        }
        if (check_)
            if (std::optional<std::string> refusal = check_(width, height)) {
                refusal_ = std::move(*refusal);
                return false;
            }
        return true;
    }
    // Whether `available` bytes reach the `needed` that the format takes at least for width × height.
    bool holds(std::uint64_t available, std::uint64_t needed, std::uint64_t width, std::uint64_t height) {
        if (available >= needed) return true;
        refusal_ = tooLittleDataMessage(width, height);
        return false;
    }
    Result refuse(std::string message) {
        refusal_ = std::move(message);
        return Result::refused;
    }
    const std::string& refusal() const { return refusal_; }

private:
    const SizeCheck& check_;
    std::string refusal_;
};

void allocate(Image& out, int width, int height) {
    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
}

// Makes `bytes` of a picture whose whole is `whole` bytes, growing by doubling but never past the whole:
// its memory is taken as rows are decoded, at most twice what they hold while it moves.
void growRows(std::vector<std::uint8_t>& rgba, size_t bytes, size_t whole) {
    if (bytes > rgba.capacity()) rgba.reserve(std::min(whole, std::max(bytes, 2 * rgba.capacity())));
    rgba.resize(bytes);
}

// The picture from rows that a library decoded into memory of its own, `stride` bytes apart.
void copyRows(const std::uint8_t* rows, size_t stride, int width, int height, Image& out) {
    allocate(out, width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.rgba.data() + static_cast<size_t>(y) * width * 4, rows + y * stride, static_cast<size_t>(width) * 4);
}

// Straight alpha to premultiplied, in place.
void premultiply(Image& image) {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        if (a == 255) continue;
        for (size_t k = 0; k < 3; ++k) image.rgba[i + k] = static_cast<std::uint8_t>((image.rgba[i + k] * a + 127) / 255);
    }
}

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// The unsigned number of `size` bytes at `at`.
std::uint64_t unsignedAt(std::string_view b, size_t at, size_t size, bool bigEndian) {
    std::uint64_t v = 0;
    for (size_t k = 0; k < size; ++k) {
        const std::uint64_t byte = static_cast<unsigned char>(b[at + (bigEndian ? k : size - 1 - k)]);
        v = v << 8 | byte;
    }
    return v;
}

// ---- PNG (the simplified reading interface handles every bit depth and colour type).

// Deflate codes at most 258 bytes in two bits, and a pixel takes at least one bit of the filtered rows.
constexpr std::uint64_t kDeflateRatio = 1032;

// A warning about a colour profile (which is not applied) leaves the pixels whole; every other warning
// (a checksum, image data that is missing or left over) is damage.
bool harmlessPngWarning(const png_image& image) {
    const std::string_view message = image.message;
    return message.starts_with("iCCP:") && message.find("CRC") == std::string_view::npos;
}

// Every chunk up to the end chunk lies within the file and matches its checksum: the library stops
// reading at the end of the pixel data, so damage after it would go unseen.
bool pngChunksWhole(std::string_view bytes) {
    for (size_t at = 8; at < bytes.size();) {
        if (bytes.size() - at < 12) return false;
        const std::uint64_t length = unsignedAt(bytes, at, 4, true);
        if (length > bytes.size() - at - 12) return false;
        const auto* type = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        if (crc32(0, type, static_cast<uInt>(length + 4)) != unsignedAt(bytes, at + 8 + length, 4, true)) return false;
        if (bytes.substr(at + 4, 4) == "IEND") return true;
        at += 12 + length;
    }
    return true;
}

Result readPng(std::string_view bytes, Gate& gate, Image& out) {
    if (!pngChunksWhole(bytes)) return Result::damaged;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return Result::damaged;
    // The library keeps only its first warning: one that is let go is cleared so that a later one shows.
    if (image.warning_or_error & PNG_IMAGE_WARNING) {
        if (!harmlessPngWarning(image)) {
            png_image_free(&image);
            return Result::damaged;
        }
        image.warning_or_error = 0;
        image.message[0] = '\0';
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
    if (!gate.admit(image.width, image.height) ||
        !gate.holds(bytes.size(), (pixels + 8 * kDeflateRatio - 1) / (8 * kDeflateRatio), image.width, image.height)) {
        png_image_free(&image);
        return Result::refused;
    }
    image.format = PNG_FORMAT_RGBA;
    allocate(out, static_cast<int>(image.width), static_cast<int>(image.height));
    const bool read = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
    const bool warned = image.warning_or_error & PNG_IMAGE_WARNING;
    png_image_free(&image);
    if (!read || warned) return Result::damaged;
    premultiply(out);
    return Result::ok;
}

// ---- JPEG. libjpeg reports errors by a jump back to the reading function; no object with a destructor
// lives in that function's frame, and the pixels go to the caller's image.

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr) {}

// Every warning is about the data (damaged or missing codes, bytes where a marker belongs, data that ends
// early, a doubtful scan order or colour transform): the library would go on and make up the pixels it
// could not read, so the picture is refused instead. Levels above -1 are trace messages.
void jpegWarning(j_common_ptr info, int level) {
    if (level == -1) jpegFail(info);
}

// A progressive picture is whole when its scans have brought every coefficient of every component to full
// precision; a scan left out leaves parts of the picture grey or soft without a word from the library.
bool jpegScansComplete(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode) return true;
    for (int c = 0; c < info.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (info.coef_bits[c][k] != 0) return false;
    return true;
}

// A sequential picture is whole when every component is coded by one of its scans; a file whose
// components come in scans of their own leaves a component grey, without a word from the library, when
// its scan is missing. The scan headers are read from the bytes: the library does not tell them.
bool jpegComponentsScanned(std::string_view b, const jpeg_decompress_struct& info) {
    if (info.progressive_mode) return true;
    std::vector<bool> scanned(static_cast<size_t>(info.num_components), false);
    const auto byte = [&b](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(b[k])); };
    for (size_t at = 2; at + 4 <= b.size();) {
        const unsigned marker = byte(at + 1);
        // Coded data, its stuffed bytes and restart markers, and fill bytes lie between the segments.
        if (byte(at) != 0xFF || marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
            ++at;
            continue;
        }
        if (marker == 0xD9) break;
        const size_t length = byte(at + 2) << 8 | byte(at + 3);
        if (marker == 0xDA && at + 5 <= b.size())
            for (size_t k = 0; k < byte(at + 4) && at + 5 + 2 * k < b.size(); ++k)
                for (int c = 0; c < info.num_components; ++c)
                    if (info.comp_info[c].component_id == static_cast<int>(byte(at + 5 + 2 * k))) scanned[static_cast<size_t>(c)] = true;
        at += 2 + length;
    }
    return std::find(scanned.begin(), scanned.end(), false) == scanned.end();
}

// Huffman-coded data takes at least one bit for each 8 × 8 block of each component (its first DC code);
// arithmetic coding has no such floor.
std::uint64_t jpegLeastBytes(const jpeg_decompress_struct& info) {
    if (info.arith_code) return 0;
    std::uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += static_cast<std::uint64_t>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return (blocks + 7) / 8;
}

Result readJpeg(std::string_view bytes, Gate& gate, Image& out, std::vector<std::uint8_t>& row) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegQuiet;
    errors.manager.emit_message = jpegWarning;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Result::damaged;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return Result::damaged;
    }
    if (!gate.admit(info.image_width, info.image_height) ||
        !gate.holds(bytes.size(), jpegLeastBytes(info), info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return Result::refused;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    // A file of several scans is read whole here.
    jpeg_start_decompress(&info);
    if (!jpegScansComplete(info) || !jpegComponentsScanned(bytes, info)) {
        jpeg_destroy_decompress(&info);
        return Result::damaged;
    }
    // The picture grows row by row as the rows are decoded: its memory is taken as the data fills it.
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    out.rgba.clear();
    out.rgba.reserve(stride * info.output_height);
    row.resize(stride);
    // Adobe writes CMYK inverted (0 = full ink).
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        out.rgba.resize(out.rgba.size() + stride);
        std::uint8_t* dst = out.rgba.data() + out.rgba.size() - stride;
        JSAMPROW target = cmyk ? row.data() : dst;
        jpeg_read_scanlines(&info, &target, 1);
        if (!cmyk) continue;
        for (size_t x = 0; x < info.output_width; ++x) {
            unsigned c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            dst[4 * x] = static_cast<std::uint8_t>(c * k / 255);
            dst[4 * x + 1] = static_cast<std::uint8_t>(m * k / 255);
            dst[4 * x + 2] = static_cast<std::uint8_t>(y * k / 255);
            dst[4 * x + 3] = 255;
        }
    }
    // Reads on to the end of the file: what follows the last scan is checked too.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Result::ok;
}

// ---- TIFF from memory, with errors and warnings kept off the terminal.

struct MemoryFile {
    std::string_view bytes;
    toff_t at = 0;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->at >= file->bytes.size()) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), file->bytes.size() - file->at);
    std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    return static_cast<tmsize_t>(n);
}
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes.size() : 0;
    file->at = base + offset;
    return file->at;
}
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// A warning about the data (a strip cut short, a code stream without its end, a field out of range that
// the library replaces with a guess) marks the file as damaged; tags the library does not know and text
// fields without their terminating zero carry nothing a picture is made of.
int tiffWarning(TIFF*, void* damaged, const char*, const char* format, va_list arguments) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    const std::string_view text = message;
    if (text.starts_with("Unknown field with tag") || text.starts_with("ASCII value for tag")) return 1;
    *static_cast<bool*>(damaged) = true;
    return 1;
}

// The fewest compressed bytes that can hold `raw` bytes of samples in `rows` rows, for the compressions
// whose best ratio is known; none for the others.
std::optional<std::uint64_t> tiffLeastBytes(std::uint16_t compression, std::uint64_t raw, std::uint64_t rows) {
    switch (compression) {
        case COMPRESSION_NONE: return raw;
        case COMPRESSION_PACKBITS: return raw / 64;  // two bytes repeat up to 128
        case COMPRESSION_LZW: return raw / 4096;     // a code of 9 bits or more gives at most 4096 bytes
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return raw / kDeflateRatio;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTFAX3:
        case COMPRESSION_CCITTFAX4: return rows / 8;  // a row takes at least one bit
        default: return std::nullopt;
    }
}

// The bytes the file holds for the picture's strips or tiles (each count cut at the end of the file).
std::uint64_t tiffDataBytes(TIFF* tiff, std::uint64_t fileSize) {
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t *offsets = nullptr, *counts = nullptr;
    if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
        return 0;
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < pieces; ++k)
        if (offsets[k] < fileSize) total += std::min(counts[k], fileSize - offsets[k]);
    return total;
}

// Uncompressed strips hold exactly their rows (a writer may pad one to an even count): another count
// means the strips are not laid out as the directory says, as when a field is missing and the library
// takes its default.
bool tiffStripsAsLaidOut(TIFF* tiff, std::uint32_t height) {
    if (TIFFIsTiled(tiff)) return true;
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height) rowsPerStrip = height;
    std::uint64_t* counts = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return false;
    const std::uint32_t perPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    for (std::uint32_t k = 0; k < TIFFNumberOfStrips(tiff); ++k) {
        const std::uint32_t rows = std::min(rowsPerStrip, height - (k % perPlane) * rowsPerStrip);
        const std::uint64_t size = TIFFVStripSize64(tiff, rows);
        if (counts[k] != size && counts[k] != size + 1) return false;
    }
    return true;
}

// The count that the current directory's own entry gives for a tag; none without the entry. The
// library cuts an array to the length it expects without a word, so a doubled strip would shift the
// picture unnoticed.
std::optional<std::uint64_t> tiffEntryCount(std::string_view b, TIFF* tiff, int tag) {
    const bool big = TIFFIsBigEndian(tiff), bigTiff = TIFFIsBigTIFF(tiff);
    const std::uint64_t directory = TIFFCurrentDirOffset(tiff);
    const size_t countSize = bigTiff ? 8 : 2, entrySize = bigTiff ? 20 : 12;
    if (directory > b.size() || b.size() - directory < countSize) return std::nullopt;
    const std::uint64_t entries = unsignedAt(b, directory, countSize, big);
    for (std::uint64_t k = 0; k < entries; ++k) {
        const std::uint64_t at = directory + countSize + k * entrySize;
        if (at + entrySize > b.size()) return std::nullopt;
        if (unsignedAt(b, at, 2, big) == static_cast<std::uint64_t>(tag)) return unsignedAt(b, at + 4, bigTiff ? 8 : 4, big);
    }
    return std::nullopt;
}

// The offset of the first strip or tile whose bytes lie in the file's header or the current directory; none
// when every one lies clear of them.
std::optional<std::uint64_t> tiffDataInDirectory(std::string_view b, TIFF* tiff) {
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    std::uint64_t *offsets = nullptr, *counts = nullptr;
    if (!TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
        return std::nullopt;
    return ImageStructure::tiffPieceInDirectory(b, TIFFIsBigEndian(tiff), TIFFIsBigTIFF(tiff), TIFFCurrentDirOffset(tiff),
                                                {offsets, pieces}, {counts, pieces});
}

// The directory lists as many strips (or tiles) as the picture's size and layout give.
bool tiffPiecesAsCounted(std::string_view b, TIFF* tiff) {
    const bool tiled = TIFFIsTiled(tiff);
    const std::uint64_t pieces = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (const int tag : {tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS})
        if (tiffEntryCount(b, tiff, tag) != pieces) return false;
    return true;
}

// The picture as the library turns the file into colours, strip by strip (or by rows of tiles), growing as
// the data fills it: a directory that claims more rows than its strips hold costs the rows decoded before
// the first that fails, never the whole picture. False at the first strip or tile that does not decode.
bool tiffRasterRows(TIFF* tiff, std::uint32_t width, std::uint32_t height, Image& out) {
    char why[1024];
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageBegin(&reader, tiff, 1, why)) return false;
    // The library flips rows only within what one call reads: rows are asked for in the file's own vertical
    // order (left and right as the picture shows them) and a file stored from the bottom up is turned upright
    // once all of them are in.
    const std::uint16_t o = reader.orientation;
    const bool bottomUp = o == ORIENTATION_BOTRIGHT || o == ORIENTATION_BOTLEFT || o == ORIENTATION_RIGHTBOT ||
                          o == ORIENTATION_LEFTBOT;
    reader.req_orientation = bottomUp ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;
    std::uint32_t step = height;
    if (TIFFIsTiled(tiff)) TIFFGetField(tiff, TIFFTAG_TILELENGTH, &step);
    else TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &step);
    step = std::clamp<std::uint32_t>(step, 1, height);
    // Packed as R | G << 8 | B << 16 | A << 24 with alpha premultiplied: on a little-endian machine these
    // are the bytes R, G, B, A.
    static_assert(std::endian::native == std::endian::little);
    const size_t stride = static_cast<size_t>(width) * 4;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.rgba.clear();
    bool read = true;
    for (std::uint32_t row = 0; read && row < height; row += step) {
        const std::uint32_t rows = std::min(step, height - row);
        growRows(out.rgba, (static_cast<size_t>(row) + rows) * stride, stride * height);
        reader.row_offset = static_cast<int>(row);
        read = TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(out.rgba.data() + row * stride), width, rows);
    }
    TIFFRGBAImageEnd(&reader);
    if (read && bottomUp)
        for (std::uint32_t row = 0; row < height / 2; ++row) {
            std::uint8_t* top = out.rgba.data() + row * stride;
            std::swap_ranges(top, top + stride, out.rgba.data() + (height - 1 - row) * stride);
        }
    return read;
}

Result readTiff(std::string_view bytes, Gate& gate, Image& out) {
    MemoryFile file{bytes};
    bool damaged = false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return Result::damaged;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &damaged);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxPixels * 4 + 1024));
    TIFF* tiff = TIFFClientOpenExt("image", "rm", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) return Result::damaged;
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    Result result = Result::damaged;
    char why[1024];
    if (!damaged && TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
        width > 0 && height > 0) {
        const std::uint64_t raw = static_cast<std::uint64_t>(width) * height * bits * samples / 8;
        // None where the compression gives no least size of the data.
        const std::optional<std::uint64_t> least = tiffLeastBytes(compression, raw, height);
        if (!gate.admit(width, height) || (least && !gate.holds(tiffDataBytes(tiff, bytes.size()), *least, width, height))) {
            result = Result::refused;
        } else if (const std::optional<std::uint64_t> inside = tiffDataInDirectory(bytes, tiff)) {
            result = gate.refuse(tiffDataOffsetMessage(*inside));
        } else if (!tiffPiecesAsCounted(bytes, tiff) ||
                   (compression == COMPRESSION_NONE && !tiffStripsAsLaidOut(tiff, height))) {
            result = Result::damaged;
        } else if (!TIFFRGBAImageOK(tiff, why)) {
            result = Result::unreadable;  // a kind of picture the library does not turn into colours
        } else {
            result = tiffRasterRows(tiff, width, height, out) && !damaged ? Result::ok : Result::damaged;
        }
    }
    TIFFClose(tiff);
    return result;
}

// ---- WebP: a still picture, or the first frame of an animation.

// An extended still picture whose header says it has alpha holds it in an ALPH chunk before lossy data
// (lossless data carries its own): without it the library would give the picture opaque.
bool webpAlphaPresent(std::string_view b) {
    if (b.size() < 21 || b.substr(12, 4) != "VP8X" || !(static_cast<unsigned char>(b[20]) & 0x10)) return true;
    bool alpha = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string_view id = b.substr(at, 4);
        if (id == "ALPH") alpha = true;
        if (id == "VP8 ") return alpha;
        if (id == "VP8L") return true;
        const std::uint64_t size = unsignedAt(b, at + 4, 4, false);
        at += 8 + size + size % 2;
    }
    return true;
}

// The lossy data's first partition codes every macroblock's prediction: on a key frame each macroblock
// reads at least two bits of fixed probability (145/256 for 4 × 4 prediction, 142/256 for the colour
// prediction), over 1.6 bits of information, so the partition takes at least one bit per 16 × 16
// macroblock. Whether the first partition of the picture's (or the first frame's) lossy data, as much of it
// as the file holds, has that many; true without lossy data.
bool webpLossyDataHolds(std::string_view b, Gate& gate) {
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string_view id = b.substr(at, 4);
        const std::uint64_t size = unsignedAt(b, at + 4, 4, false);
        if (id == "VP8L") return true;
        if (id == "ANMF") {  // the first frame: its 16 bytes of placement, then its own chunks
            at += 8 + 16;
            continue;
        }
        if (id != "VP8 ") {
            at += 8 + size + size % 2;
            continue;
        }
        // The frame tag (the partition's length in its top 19 bits), the start code, then the width and
        // height in 14 bits each.
        const size_t data = at + 8;
        if (size < 10 || b.size() < data + 10) return true;
        const std::uint64_t partition = unsignedAt(b, data, 3, false) >> 5;
        const std::uint64_t width = unsignedAt(b, data + 6, 2, false) & 0x3FFF;
        const std::uint64_t height = unsignedAt(b, data + 8, 2, false) & 0x3FFF;
        const std::uint64_t macroblocks = ((width + 15) / 16) * ((height + 15) / 16);
        const std::uint64_t held = std::min<std::uint64_t>(partition, std::min<std::uint64_t>(size, b.size() - data) - 10);
        return gate.holds(held, (macroblocks + 7) / 8, width, height);
    }
    return true;
}

// Lossy data is checked for its least size; a lossless picture of one colour is a few bytes at any size,
// so none is checked for it. The library takes the whole picture for its output when it has read the
// headers (lossless data also for its own pixels), before the pixel data; the picture is copied once it
// has decoded whole.
Result readWebp(std::string_view bytes, Gate& gate, Image& out) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return Result::damaged;
    // The canvas of an extended file (every animation has one) is checked here, before the animation
    // decoder allocates its frames.
    if (features.width <= 0 || features.height <= 0) return Result::damaged;
    if (!gate.admit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height)))
        return Result::refused;
    if (!webpLossyDataHolds(bytes, gate)) return Result::refused;
    if (features.has_animation) {
        WebPData whole{data, bytes.size()};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return Result::damaged;
        options.color_mode = MODE_rgbA;  // premultiplied
        options.use_threads = 0;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&whole, &options);
        if (!decoder) return Result::damaged;
        WebPAnimInfo info;
        Result result = Result::damaged;
        std::uint8_t* frame = nullptr;
        int timestamp = 0;
        if (WebPAnimDecoderGetInfo(decoder, &info)) {
            if (!gate.admit(info.canvas_width, info.canvas_height)) {
                result = Result::refused;
            } else if (info.canvas_width > 0 && info.canvas_height > 0 &&
                       WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame) {
                const int width = static_cast<int>(info.canvas_width), height = static_cast<int>(info.canvas_height);
                copyRows(frame, static_cast<size_t>(width) * 4, width, height, out);
                result = Result::ok;
            }
        }
        WebPAnimDecoderDelete(decoder);
        return result;
    }
    if (!webpAlphaPresent(bytes)) return Result::damaged;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Result::damaged;
    config.output.colorspace = MODE_rgbA;
    const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
    const WebPRGBABuffer& rgba = config.output.u.RGBA;
    const bool whole = status == VP8_STATUS_OK && config.output.width == features.width &&
                       config.output.height == features.height && rgba.rgba;
    if (whole) copyRows(rgba.rgba, static_cast<size_t>(rgba.stride), features.width, features.height, out);
    WebPFreeDecBuffer(&config.output);
    return whole ? Result::ok : Result::damaged;
}

// ---- GIF: the first image drawn on the logical screen at its offset; the rest of the screen stays
// transparent, as viewers show it.

struct GifSource {
    std::string_view bytes;
    size_t at = 0;
};

int gifRead(GifFileType* gif, GifByteType* buffer, int size) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    if (size <= 0 || source->at >= source->bytes.size()) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), source->bytes.size() - source->at);
    std::memcpy(buffer, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// An LZW code takes at least one bit and stands for at most 4096 pixels (the size of its table).
constexpr std::uint64_t kLzwPixelsPerByte = 8 * 4096;

Result readGifFrame(GifFileType* gif, Gate& gate, std::uint64_t fileSize, Image& out, std::vector<GifByteType>& line) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Result::damaged;
        if (record == TERMINATE_RECORD_TYPE) return Result::damaged;  // no image at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) return Result::damaged;
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            while (extension)
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) return Result::damaged;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Result::damaged;
        const GifImageDesc& frame = gif->Image;
        if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return Result::damaged;
        // The picture is the logical screen (the image itself where a file gives no screen size); an image
        // that reaches past the screen would lose its outer pixels, so it is damage.
        const int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
        const int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
        if (!gate.admit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) return Result::refused;
        if (frame.Left + frame.Width > width || frame.Top + frame.Height > height) return Result::damaged;
        const std::uint64_t framePixels = static_cast<std::uint64_t>(frame.Width) * static_cast<std::uint64_t>(frame.Height);
        if (!gate.holds(fileSize, framePixels / kLzwPixelsPerByte, static_cast<std::uint64_t>(frame.Width),
                        static_cast<std::uint64_t>(frame.Height)))
            return Result::refused;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours) return Result::damaged;
        // The library stops at the frame's last pixel and passes over the rest of the data: more pixels
        // than the frame holds means the frame's size is not the data's, and the rows would come out sheared.
        // The data begins with its code size, the byte read last.
        const auto* source = static_cast<const GifSource*>(gif->UserData);
        if (ImageStructure::gifDataHoldsMorePixels(source->bytes, source->at - 1, framePixels))
            return gate.refuse(gifExtraPixelsMessage(static_cast<std::uint64_t>(frame.Width),
                                                     static_cast<std::uint64_t>(frame.Height)));
        allocate(out, width, height);
        line.resize(static_cast<size_t>(frame.Width));
        // Interlaced images send rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ...
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
            for (int r = start; r < frame.Height; r += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Result::damaged;
                std::uint8_t* p = out.rgba.data() + (static_cast<size_t>(frame.Top + r) * width + frame.Left) * 4;
                for (int c = 0; c < frame.Width; ++c, p += 4) {
                    if (line[c] == transparent) continue;
                    if (line[c] >= colours->ColorCount) return Result::damaged;  // past the colour table
                    const GifColorType& colour = colours->Colors[line[c]];
                    p[0] = colour.Red, p[1] = colour.Green, p[2] = colour.Blue, p[3] = 255;
                }
            }
        }
        return Result::ok;
    }
}

Result readGif(std::string_view bytes, Gate& gate, Image& out) {
    GifSource source{bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gifRead, &error);
    if (!gif) return Result::damaged;
    std::vector<GifByteType> line;
    const Result result = readGifFrame(gif, gate, bytes.size(), out, line);
    DGifCloseFile(gif, &error);
    return result;
}

// ---- HEIF/HEIC (and whatever else libheif's decoders read): the primary image.

Result readHeif(std::string_view bytes, Gate& gate, Image& out) {
    static std::once_flag started;
    std::call_once(started, [] { heif_init(nullptr); });
    heif_context* context = heif_context_alloc();
    if (!context) return Result::damaged;
    // The decoder's warnings about the coded data fail the decoding instead of leaving parts made up.
    heif_decoding_options* strict = heif_decoding_options_alloc();
    if (strict) strict->strict_decoding = 1;
    Result result = Result::damaged;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
        if (width <= 0 || height <= 0) {
            result = Result::damaged;
        } else if (!gate.admit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
            result = Result::refused;
        } else if (const std::optional<std::uint64_t> inside = ImageStructure::heifDataInBoxes(bytes)) {
            result = gate.refuse(heifDataOffsetMessage(*inside));
        } else if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, strict).code ==
                   heif_error_Ok) {
            int stride = 0;
            const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int w = heif_image_get_width(image, heif_channel_interleaved);
            const int h = heif_image_get_height(image, heif_channel_interleaved);
            // The handle's size is the picture's after the file's own turns and crops: coded data of another
            // size is not the picture the file describes.
            if (!plane || w != width || h != height || stride < w * 4 ||
                heif_image_get_decoding_warnings(image, 0, nullptr, 0) > 0) {
                result = Result::damaged;
            } else {
                copyRows(plane, static_cast<size_t>(stride), w, h, out);
                premultiply(out);
                result = Result::ok;
            }
        }
    }
    if (strict) heif_decoding_options_free(strict);
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return result;
}

Result readAny(std::string_view bytes, Gate& gate, Image& out) {
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return readPng(bytes, gate, out);
    if (startsWith(bytes, "\xFF\xD8\xFF")) {
        std::vector<std::uint8_t> row;
        return readJpeg(bytes, gate, out, row);
    }
    if (startsWith(bytes, std::string_view("II*\0", 4)) || startsWith(bytes, std::string_view("MM\0*", 4)) ||
        startsWith(bytes, std::string_view("II+\0", 4)) || startsWith(bytes, std::string_view("MM\0+", 4)))
        return readTiff(bytes, gate, out);
    if (bytes.size() >= 12 && startsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") return readWebp(bytes, gate, out);
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) return readGif(bytes, gate, out);
    if (startsWith(bytes, "BM")) {
        const auto admit = [&gate](std::uint64_t width, std::uint64_t height) { return gate.admit(width, height); };
        std::string contradiction;
        switch (BmpReader::read(bytes, admit, out, contradiction)) {
            case BmpReader::Result::ok: return Result::ok;
            case BmpReader::Result::refused: return Result::refused;
            case BmpReader::Result::unreadable:
            case BmpReader::Result::damaged: return Result::damaged;
            case BmpReader::Result::tooLittleData: return gate.refuse(tooLittleDataMessage(out.width, out.height));
            case BmpReader::Result::unsupported: return gate.refuse(std::string(bmpCompressionMessage));
            case BmpReader::Result::contradicts: return gate.refuse(std::move(contradiction));
        }
    }
    if (bytes.size() >= 12 && bytes.size() <= static_cast<size_t>(INT32_MAX) && bytes.substr(4, 4) == "ftyp" &&
        heif_check_filetype(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())) !=
            heif_filetype_no)
        return readHeif(bytes, gate, out);
    return Result::unreadable;
}

}  // namespace

std::string tooLittleDataMessage(std::uint64_t width, std::uint64_t height) {
    return "Nie można odczytać obrazu. Plik ma za mało danych na obraz " + std::to_string(width) + " × " +
           std::to_string(height) + " pikseli.";
}

std::string bmpHeaderSizeMessage(std::uint64_t size) {
    return "Nie można odczytać obrazu. Nagłówek BMP ma " + std::to_string(size) +
           " B, a format zna nagłówki 12, 40, 52, 56, 64, 108 i 124 B.";
}

std::string bmpPixelOffsetMessage(std::uint64_t offset, std::uint64_t headersEnd) {
    return "Nie można odczytać obrazu. Piksele BMP zaczynają się od bajtu " + std::to_string(offset) +
           ", a nagłówki z paletą zajmują " + std::to_string(headersEnd) + " B.";
}

std::string tiffDataOffsetMessage(std::uint64_t offset) {
    return "Nie można odczytać obrazu. Dane obrazu TIFF od bajtu " + std::to_string(offset) +
           " leżą w nagłówku lub katalogu pliku.";
}

std::string heifDataOffsetMessage(std::uint64_t offset) {
    return "Nie można odczytać obrazu. Dane obrazu HEIF od bajtu " + std::to_string(offset) +
           " leżą w opisie pliku.";
}

std::string gifExtraPixelsMessage(std::uint64_t width, std::uint64_t height) {
    return "Nie można odczytać obrazu. Dane klatki GIF mają więcej pikseli niż klatka " + std::to_string(width) +
           " × " + std::to_string(height) + ".";
}

Image decode(std::string_view bytes, const SizeCheck& check) {
    Image image;
    Gate gate(check);
    const Result result = readAny(bytes, gate, image);
    if (result == Result::refused) throw CAMError(gate.refusal());
    if (result == Result::damaged) throw CAMError(std::string(damagedMessage));
    if (result != Result::ok || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        throw CAMError(std::string(unreadableMessage));
    return image;
}

}  // namespace qv::ImageDecoder
