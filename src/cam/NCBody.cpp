// The G-code body writer and the text services every G-code writer shares.
#include "cam/NCBody.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "document/Utf8.h"

namespace qv::AdvancedCAM {

namespace {

// Code points whose canonical decomposition minus combining marks is one ASCII letter.
constexpr std::pair<char32_t, char> kStripped[] = {
#include "cam/DiacriticsTable.inc"
};

char32_t stripDiacritic(char32_t cp) {
    auto it = std::lower_bound(std::begin(kStripped), std::end(kStripped), cp,
                               [](const auto& row, char32_t key) { return row.first < key; });
    return (it != std::end(kStripped) && it->first == cp) ? static_cast<char32_t>(it->second) : cp;
}

}  // namespace

std::string comment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        auto [cp, len] = decodeUtf8(text, pos);
        if (len == 0) {
            // A byte that is not UTF-8 cannot be shown either.
            out += '_';
            ++pos;
            continue;
        }
        pos += len;
        // Combining marks following a letter disappear with the decomposition.
        if ((cp >= 0x300 && cp <= 0x36F)) continue;
        if (cp == U'ł') cp = 'l';
        else if (cp == U'Ł') cp = 'L';
        cp = stripDiacritic(cp);
        if (cp >= 128) out += '_';
        else if (cp == '(') out += '[';
        else if (cp == ')') out += ']';
        else if (cp == '\n' || cp == '\r') out += ' ';
        else out += static_cast<char>(cp);
    }
    return out;
}

}  // namespace qv::AdvancedCAM
