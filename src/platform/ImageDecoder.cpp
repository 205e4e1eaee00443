// Image decoding: the format is told from the first bytes; the size is read from the header and checked
// before any pixel is decoded; every library's errors end in a refusal, never in a message on the
// terminal or a stopped program.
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

#include <algorithm>
#include <bit>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BmpReader.h"
#include "platform/CAMError.h"

namespace qv::ImageDecoder {

namespace {

enum class Result { ok, unreadable, refused };

// The size check of one decoding: the pixel cap, then the caller's own; remembers the refusal.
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

// Straight alpha to premultiplied, in place.
void premultiply(Image& image) {
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        if (a == 255) continue;
        for (size_t k = 0; k < 3; ++k) image.rgba[i + k] = static_cast<std::uint8_t>((image.rgba[i + k] * a + 127) / 255);
    }
}

bool startsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

// ---- PNG (the simplified reading interface handles every bit depth and colour type).

Result readPng(std::string_view bytes, Gate& gate, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return Result::unreadable;
    if (!gate.admit(image.width, image.height)) {
        png_image_free(&image);
        return Result::refused;
    }
    image.format = PNG_FORMAT_RGBA;
    allocate(out, static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return Result::unreadable;
    }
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

// A warning that the compressed data is damaged or ends early: the library would go on and fill the rest
// of the picture with grey, so the picture is refused instead. Warnings about markers and tags only
// (an unknown revision, extra bytes between markers) leave the pixels whole.
void jpegWarning(j_common_ptr info, int level) {
    if (level != -1) return;  // trace messages
    switch (info->err->msg_code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_ARITH_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION: jpegFail(info);
        default: break;
    }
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
        return Result::unreadable;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return Result::unreadable;
    }
    if (!gate.admit(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return Result::refused;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    allocate(out, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    row.resize(static_cast<size_t>(info.output_width) * 4);
    // Adobe writes CMYK inverted (0 = full ink).
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        std::uint8_t* dst = out.rgba.data() + static_cast<size_t>(info.output_scanline) * info.output_width * 4;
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

Result readTiff(std::string_view bytes, Gate& gate, Image& out) {
    MemoryFile file{bytes};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return Result::unreadable;
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(maxPixels * 4 + 1024));
    TIFF* tiff = TIFFClientOpenExt("image", "rm", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tiff) return Result::unreadable;
    std::uint32_t width = 0, height = 0;
    Result result = Result::unreadable;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
        width > 0 && height > 0) {
        if (!gate.admit(width, height)) {
            result = Result::refused;
        } else {
            allocate(out, static_cast<int>(width), static_cast<int>(height));
            // Packed as R | G << 8 | B << 16 | A << 24 with alpha premultiplied: on a little-endian
            // machine these are the bytes R, G, B, A.
            static_assert(std::endian::native == std::endian::little);
            // Stopping at the first error: strips or tiles that end early are no picture.
            if (TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<std::uint32_t*>(out.rgba.data()),
                                          ORIENTATION_TOPLEFT, 1))
                result = Result::ok;
        }
    }
    TIFFClose(tiff);
    return result;
}

// ---- WebP: a still picture, or the first frame of an animation.

Result readWebp(std::string_view bytes, Gate& gate, Image& out) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return Result::unreadable;
    // The canvas of an extended file (every animation has one) is checked here, before the animation
    // decoder allocates its frames.
    if (features.width <= 0 || features.height <= 0) return Result::unreadable;
    if (!gate.admit(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height)))
        return Result::refused;
    if (features.has_animation) {
        WebPData whole{data, bytes.size()};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) return Result::unreadable;
        options.color_mode = MODE_rgbA;  // premultiplied
        options.use_threads = 0;
        WebPAnimDecoder* decoder = WebPAnimDecoderNew(&whole, &options);
        if (!decoder) return Result::unreadable;
        WebPAnimInfo info;
        Result result = Result::unreadable;
        std::uint8_t* frame = nullptr;
        int timestamp = 0;
        if (WebPAnimDecoderGetInfo(decoder, &info)) {
            if (!gate.admit(info.canvas_width, info.canvas_height)) {
                result = Result::refused;
            } else if (info.canvas_width > 0 && info.canvas_height > 0 &&
                       WebPAnimDecoderGetNext(decoder, &frame, &timestamp) && frame) {
                allocate(out, static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height));
                std::memcpy(out.rgba.data(), frame, out.rgba.size());
                result = Result::ok;
            }
        }
        WebPAnimDecoderDelete(decoder);
        return result;
    }
    allocate(out, features.width, features.height);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return Result::unreadable;
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.rgba.data();
    config.output.u.RGBA.stride = features.width * 4;
    config.output.u.RGBA.size = out.rgba.size();
    const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? Result::ok : Result::unreadable;
}

// ---- GIF: the first image drawn on the logical screen; the rest of the screen stays transparent.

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

Result readGifFrame(GifFileType* gif, Gate& gate, Image& out, std::vector<GifByteType>& line) {
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return Result::unreadable;
        if (record == TERMINATE_RECORD_TYPE) return Result::unreadable;  // no image at all
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) == GIF_ERROR) return Result::unreadable;
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
                    transparent = control.TransparentColor;
            }
            while (extension)
                if (DGifGetExtensionNext(gif, &extension) == GIF_ERROR) return Result::unreadable;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return Result::unreadable;
        const GifImageDesc& frame = gif->Image;
        if (frame.Width <= 0 || frame.Height <= 0) return Result::unreadable;
        const int width = gif->SWidth > 0 ? gif->SWidth : frame.Width;
        const int height = gif->SHeight > 0 ? gif->SHeight : frame.Height;
        if (!gate.admit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)) ||
            !gate.admit(static_cast<std::uint64_t>(frame.Width), static_cast<std::uint64_t>(frame.Height)))
            return Result::refused;
        const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
        if (!colours) return Result::unreadable;
        allocate(out, width, height);
        line.resize(static_cast<size_t>(frame.Width));
        // Interlaced images send rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then 1, 3 ...
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        const int passes = frame.Interlace ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
            for (int r = start; r < frame.Height; r += step) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return Result::unreadable;
                const int y = frame.Top + r;
                if (y < 0 || y >= height) continue;
                for (int c = 0; c < frame.Width; ++c) {
                    const int x = frame.Left + c;
                    if (x < 0 || x >= width || line[c] == transparent) continue;
                    std::uint8_t* p = out.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
                    if (line[c] < colours->ColorCount) {
                        const GifColorType& colour = colours->Colors[line[c]];
                        p[0] = colour.Red, p[1] = colour.Green, p[2] = colour.Blue;
                    }
                    p[3] = 255;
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
    if (!gif) return Result::unreadable;
    std::vector<GifByteType> line;
    const Result result = readGifFrame(gif, gate, out, line);
    DGifCloseFile(gif, &error);
    return result;
}

// ---- HEIF/HEIC (and whatever else libheif's decoders read): the primary image.

Result readHeif(std::string_view bytes, Gate& gate, Image& out) {
    static std::once_flag started;
    std::call_once(started, [] { heif_init(nullptr); });
    heif_context* context = heif_context_alloc();
    if (!context) return Result::unreadable;
    Result result = Result::unreadable;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
        if (width <= 0 || height <= 0) {
            result = Result::unreadable;
        } else if (!gate.admit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
            result = Result::refused;
        } else if (heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code ==
                   heif_error_Ok) {
            int stride = 0;
            const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int w = heif_image_get_width(image, heif_channel_interleaved);
            const int h = heif_image_get_height(image, heif_channel_interleaved);
            if (!plane || w <= 0 || h <= 0 || stride < w * 4) {
                result = Result::unreadable;
            } else if ((w != width || h != height) &&
                       !gate.admit(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h))) {
                // The decoded size after the file's own transformations, checked again when it differs.
                result = Result::refused;
            } else {
                allocate(out, w, h);
                for (int y = 0; y < h; ++y)
                    std::memcpy(out.rgba.data() + static_cast<size_t>(y) * w * 4, plane + static_cast<size_t>(y) * stride,
                                static_cast<size_t>(w) * 4);
                premultiply(out);
                result = Result::ok;
            }
        }
    }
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
        switch (BmpReader::read(bytes, admit, out)) {
            case BmpReader::Result::ok: return Result::ok;
            case BmpReader::Result::refused: return Result::refused;
            case BmpReader::Result::unreadable: return Result::unreadable;
        }
    }
    if (bytes.size() >= 12 && bytes.size() <= static_cast<size_t>(INT32_MAX) && bytes.substr(4, 4) == "ftyp" &&
        heif_check_filetype(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size())) !=
            heif_filetype_no)
        return readHeif(bytes, gate, out);
    return Result::unreadable;
}

}  // namespace

Image decode(std::string_view bytes, const SizeCheck& check) {
    Image image;
    Gate gate(check);
    const Result result = readAny(bytes, gate, image);
    if (result == Result::refused) throw CAMError(gate.refusal());
    if (result != Result::ok || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        throw CAMError(std::string(unreadableMessage));
    return image;
}

}  // namespace qv::ImageDecoder
