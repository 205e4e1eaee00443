// Standard Base64 (the RFC 4648 alphabet, "=" padding, no line breaks) of byte strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv::Base64 {

// The padded Base64 text of the bytes.
std::string encode(std::string_view bytes);

// The bytes of a padded Base64 text; none for a length that is not a multiple of 4, a character outside
// the alphabet, padding anywhere but at the end, or non-zero bits left over in the last group.
std::optional<std::string> decode(std::string_view text);

}  // namespace qv::Base64
