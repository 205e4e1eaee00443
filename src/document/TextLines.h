// Lines of a text as the G-code and program writers count them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The pieces between line feeds, empty ones included: a text that ends with a line feed ends with an
// empty piece, and the empty text is one empty piece. The views point into text, so a temporary string
// is refused.
std::vector<std::string_view> splitLines(std::string_view text);
std::vector<std::string_view> splitLines(std::string&& text) = delete;

// The lines, each followed by a line feed.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace qv
