// The G-code body writer and the text services every G-code writer shares.
#pragma once

#include <string>
#include <string_view>

namespace qv::AdvancedCAM {

// Text safe inside a G-code comment: Polish and other diacritics stripped, other non-ASCII as "_",
// parentheses as brackets, line breaks as spaces.
std::string comment(std::string_view text);

}  // namespace qv::AdvancedCAM
