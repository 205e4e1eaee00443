// Base64 text of bytes (RFC 4648 standard alphabet, "=" padding, no line breaks) and its strict reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::Base64 {

std::string encode(std::string_view bytes);

// The bytes of padded Base64 text; none for a length that is not a multiple of 4, any character outside
// the alphabet (white space included), "=" anywhere but the last one or two places, or non-zero bits
// after the last full byte.
std::optional<std::string> decode(std::string_view text);

}  // namespace qv::Base64
