// Our reader of Windows bitmap files (BMP): uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Image.h"

namespace qv::BmpReader {

enum class Result { ok, unreadable, refused };

// Decodes "BM" bytes into out (premultiplied RGBA); refused, before any pixel is read, when admit
// answers false for the header's width and height.
Result read(std::string_view bytes, const std::function<bool(std::uint64_t width, std::uint64_t height)>& admit,
            Image& out);

}  // namespace qv::BmpReader
