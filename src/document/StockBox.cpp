// Reading the stock box of a part or project.
#include "document/StockBox.h"

#include <cmath>

#include "document/Xml.h"

namespace qv {

std::optional<StockBox> stockBox(const xmlNode* stock) {
    if (!stock) return std::nullopt;
    const std::optional<V> low = V::parse(text(stock, "PMin"));
    const std::optional<V> high = V::parse(text(stock, "PMax"));
    if (!low || !high) return std::nullopt;
    const bool differ = std::fabs(low->x - high->x) > 1e-12 || std::fabs(low->y - high->y) > 1e-12 ||
                        std::fabs(low->z - high->z) > 1e-12;
    if (!differ) return std::nullopt;
    return StockBox{*low, *high};
}

}  // namespace qv
