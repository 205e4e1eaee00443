// Our reader of Windows bitmap files (BMP): uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Image.h"

namespace qv::BmpReader {

enum class Result { ok, unreadable, tooLarge };

// Decodes "BM" bytes into out (premultiplied RGBA); tooLarge when width × height exceeds maxPixels.
Result read(std::string_view bytes, std::uint64_t maxPixels, Image& out);

}  // namespace qv::BmpReader
