// Lines of a text as the G-code and program writers count them.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

// The pieces between line feeds, empty ones included: a text that ends with a line feed ends with an
// empty piece, and the empty text is one empty piece. The views point into text.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace qv
