// Small pictures written by the image libraries themselves, for the decoder's tests: a colour pattern of
// a given size in PNG, JPEG (sequential or progressive), GIF, WebP (lossless, or lossy with alpha) and HEIC.
#pragma once

#include <gif_lib.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <libheif/heif.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

// Unsigned numbers inside a file's bytes.
inline std::uint32_t be32(const std::string& b, size_t at) {
    // The casts through unsigned char matter because char may be signed: a byte of 0xFF would
    // otherwise widen to 0xFFFFFFFF and its sign bits would spoil the higher bytes in the OR.
    // Bytes 00 00 01 02 give 258. The index is not checked, so at + 3 must lie inside the string.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 | static_cast<unsigned char>(b[at + 3]);
}
// The lowest byte comes first here, so bytes 02 01 00 00 give 258.
inline std::uint32_t le32(const std::string& b, size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Overwrites four bytes that must already exist; the string never grows. The shift runs 24, 16, 8,
// 0, so be32 at the same place reads the value back.
inline void putBe32(std::string& b, size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (24 - 8 * k));
}
inline void putLe32(std::string& b, size_t at, std::uint32_t v) {
    // The shift runs 0, 8, 16, 24, the order le32 expects.
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
}

// Colour k of the pattern at column x, row y: every pixel differs from its neighbours.
inline std::uint8_t patternLevel(int x, int y, int k) { return static_cast<std::uint8_t>((x * 37 + y * 71 + k * 101) % 256); }

// Rows are packed without padding and channels interleaved, so the encoders below can take width *
// channels as the row stride. Channel 3 is alpha: x * 8 % 128 groups as (x * 8) % 128, so alpha
// runs from 128 to 248 in steps of 8 and repeats every 16 columns. Column 17 gives 128 + 136 % 128
// = 136.
inline std::vector<std::uint8_t> patternRgb(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k)
                pixels[(static_cast<size_t>(y) * width + x) * channels + k] = k == 3 ? static_cast<std::uint8_t>(128 + x * 8 % 128)
                                                                                    : patternLevel(x, y, k);
    return pixels;
}

inline std::string pngPicture(int width, int height) {
    // Zeroing the whole structure leaves its opaque pointer null, which libpng requires before a
    // write.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const std::vector<std::uint8_t> pixels = patternRgb(width, height, 3);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call then encodes into
    // a string of that size. The row stride of 0 stands for tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Scans of a JPEG: one of every component, progressive ones, or one for each component in turn.
enum class JpegScans { interleaved, progressive, perComponent };

inline std::string jpegPicture(int width, int height, JpegScans scans) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer and a size of 0 make jpeg_mem_dest allocate, and enlarge as needed, a buffer
    // of its own. It belongs to the caller afterwards, hence the std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. Quality and progression come
    // afterwards, as the defaults would reset them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (scans == JpegScans::progressive) jpeg_simple_progression(&info);
    // Each entry is one scan of a single component with all coefficients, 0 to 63, at full
    // precision. The compressor keeps only a pointer to this array, so it must outlive the
    // compression.
    static const jpeg_scan_info each[3] = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    if (scans == JpegScans::perComponent) info.scan_info = each, info.num_scans = 3;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> pixels = patternRgb(width, height, 3);
    // jpeg_write_scanlines advances next_scanline itself, so the loop has no counter of its own
    // and the row pointer follows from that field.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last data and settles buffer and size, so neither may be read earlier.
    // Destroying the compressor does not free the output buffer.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// A GIF of a 16-colour palette on a screen of screenWidth × screenHeight whose first image, at (left, top),
// is width × height pixels of index (x + 3 y) mod 16 (colour k is 16 k, 255 - 16 k, 7 k), with a graphic
// control block.
inline std::string gifOnScreen(int screenWidth, int screenHeight, int left, int top, int width, int height) {
    std::string out;
    int error = 0;
    // The string's address travels as UserData to the callback, which appends each piece.
    // Returning the full size tells giflib that everything was written.
    GifFileType* gif = EGifOpen(&out, [](GifFileType* file, const GifByteType* data, int size) {
        static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        return size;
    }, &error);
    std::vector<GifColorType> colours(16);
    for (int k = 0; k < 16; ++k)
        colours[static_cast<size_t>(k)] = {static_cast<GifByteType>(k * 16), static_cast<GifByteType>(255 - k * 16),
                                           static_cast<GifByteType>(k * 7)};
    ColorMapObject* map = GifMakeMapObject(16, colours.data());
    // The version goes out with the screen descriptor, so it is chosen before that call; extension
    // blocks belong to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 4, 0, map);
    const GifByteType control[4] = {0, 0, 0, 0};
    // A graphic control block applies to the image that follows it, so it is written before the
    // image descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    EGifPutImageDesc(gif, left, top, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // The modulus keeps each index inside the 16 colours: x = 5, y = 4 gives 17 % 16 = 1.
        for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + 3 * y) % 16);
        EGifPutLine(gif, line.data(), width);
    }
    // Closing writes the trailer, so the string is a complete GIF only after this call.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

inline std::string gifPicture(int width, int height) { return gifOnScreen(width, height, 0, 0, width, height); }

inline std::string webpPicture(int width, int height, bool lossless) {
    const std::vector<std::uint8_t> pixels = patternRgb(width, height, 4);
    std::uint8_t* encoded = nullptr;
    // Both calls allocate the output themselves; it is copied into the string and then handed back
    // through WebPFree.
    const size_t size = lossless ? WebPEncodeLosslessRGBA(pixels.data(), width, height, width * 4, &encoded)
                                 : WebPEncodeRGBA(pixels.data(), width, height, width * 4, 90, &encoded);
    std::string out(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);
    return out;
}

// None when this libheif has no HEVC encoder.
inline std::optional<std::string> heicPicture(int width, int height) {
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    // On failure no encoder was obtained, so the context is all there is to free.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    // The plane's rows may be padded beyond width * 3 bytes, so the packed pattern is copied row
    // by row, using each side's own stride.
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const std::vector<std::uint8_t> pixels = patternRgb(width, height, 3);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + static_cast<size_t>(y) * width * 3, width * 3, plane + static_cast<size_t>(y) * stride);
    std::optional<std::string> out;
    // A failed encode or write leaves the result empty as well, and the releases below still run.
    if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = [](heif_context*, const void* data, size_t size, void* user) {
            static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
            return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
        };
        std::string bytes;
        // The bytes are passed on only after the whole write succeeded, so a partly written file
        // is never returned.
        if (heif_context_write(context, &writer, &bytes).code == heif_error_Ok) out = std::move(bytes);
    }
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

}  // namespace qv::test
