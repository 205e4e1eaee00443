// Text form of the vertex value.
#include "document/V.h"

#include <vector>

#include "document/NumberText.h"
#include "document/TextList.h"

namespace qv {

// z is written even when it is 0; a bulge does not survive a trip through this text and parse.
std::string V::string() const { return number(x) + "," + number(y) + "," + number(z); }

std::optional<V> V::parse(std::string_view text) {
    const std::vector<std::string_view> pieces = splitKeepingEmpty(text, ',');
    // This check also keeps the loop's index within the three slots of values.
    if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
    // A missing z keeps its zero: "1.5,2" gives V(1.5, 2, 0).
    double values[3] = {0, 0, 0};
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto value = parseDouble(trimWhitespace(pieces[i]));
        if (!value || !std::isfinite(*value)) return std::nullopt;
        values[i] = *value;
    }
    return V(values[0], values[1], values[2]);
}

}  // namespace qv
