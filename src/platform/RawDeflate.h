// Raw DEFLATE streams (RFC 1951: no zlib header, no Adler-32 trailer) through zlib.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::RawDeflate {

// The bytes compressed at zlib's default level; none when zlib fails.
std::optional<std::string> compress(std::string_view bytes);

// The inflated bytes of one complete stream; none for damaged data, a stream that does not end, bytes
// after its end, or an output that would grow beyond maxBytes (inflating stops there).
std::optional<std::string> inflate(std::string_view stream, size_t maxBytes);

}  // namespace qv::RawDeflate
