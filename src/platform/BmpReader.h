// Our reader of Windows bitmap files (BMP): uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel, and the
// run-length forms of 8 and 4 bits per pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Image.h"

namespace qv::BmpReader {

// unreadable: no bitmap header; damaged: pixel data that breaks the format or ends early; tooLittleData:
// fewer bytes than the header's rows need; unsupported: a compression this reader does not decode;
// contradicts: a header that contradicts the file (a header size the format does not define, pixel data
// starting inside the headers or the palette).
enum class Result { ok, unreadable, refused, damaged, tooLittleData, unsupported, contradicts };

// Decodes "BM" bytes into out (premultiplied RGBA); refused, before any pixel is read, when admit
// answers false for the header's width and height. Pixels that a run-length bitmap skips (by its
// end-of-line, end-of-bitmap and move escapes) stay transparent. For contradicts, `contradiction` holds
// the refusal that names it.
Result read(std::string_view bytes, const std::function<bool(std::uint64_t width, std::uint64_t height)>& admit,
            Image& out, std::string& contradiction);

}  // namespace qv::BmpReader
