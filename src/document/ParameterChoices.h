// The named values offered for enumerated CamBam operation parameters, with their Polish labels.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// (value written to the document, Polish label) pairs for the parameter named by the last "/"-piece of
// the key, in the order offered; empty for a parameter without a choice list (and for "LibraryTool",
// whose choices are the tools of a library: see toolChoices).
std::vector<std::pair<std::string, std::string>> polishChoices(std::string_view key);

}  // namespace qv
