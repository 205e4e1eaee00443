// The named values offered for enumerated CamBam operation parameters, with their Polish labels.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// (value written to the document, Polish label) pairs for the parameter named by the last "/"-piece of
// the key, in the order offered; empty for a parameter without a choice list. "LibraryTool" lists the
// tools of the shared tool library after "-".
std::vector<std::pair<std::string, std::string>> polishChoices(std::string_view key);

}  // namespace qv
