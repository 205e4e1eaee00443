// The installed font families as fontconfig lists them, and the family it gives for a name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The families of the installed outline fonts, each once, sorted by name; empty when fontconfig gives none.
std::vector<std::string> installedFontFamilies();

// The family of the font that fontconfig matches for the name (through its configured substitutes);
// none when nothing matches.
std::optional<std::string> matchedFontFamily(std::string_view name);

// The family a list offers for a remembered name: the name itself when listed, else the family fontconfig
// matches for it when that is listed, else the first family; none for an empty list.
std::optional<size_t> preferredFontFamily(const std::vector<std::string>& families, std::string_view name,
                                          const std::optional<std::string>& matched);

}  // namespace qv
