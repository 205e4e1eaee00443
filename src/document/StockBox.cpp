// Reading the stock box of a part or project.
#include "document/StockBox.h"

#include <cmath>

#include "document/NumberText.h"
#include "document/TextList.h"
#include "document/Xml.h"

namespace qv {

namespace {

constexpr const char* corners[] = {"PMin", "PMax"};

// A corner as stored: exactly three finite numbers; a missing z is no z of 0.
std::optional<V> corner(const xmlNode* stock, const char* key) {
    const std::string stored = text(stock, key);
    if (splitKeepingEmpty(stored, ',').size() != 3) return std::nullopt;
    return V::parse(stored);
}

}  // namespace

std::optional<StockBox> stockBox(const xmlNode* stock) {
    if (!stock) return std::nullopt;
    const std::optional<V> low = corner(stock, "PMin");
    const std::optional<V> high = corner(stock, "PMax");
    if (!low || !high) return std::nullopt;
    const bool differ = std::fabs(low->x - high->x) > 1e-12 || std::fabs(low->y - high->y) > 1e-12 ||
                        std::fabs(low->z - high->z) > 1e-12;
    if (!differ) return std::nullopt;
    return StockBox{*low, *high};
}

std::optional<std::string> unreadStockCorner(const xmlNode* stock) {
    if (!stock) return std::nullopt;
    bool given = false;
    for (const char* key : corners) {
        const std::string stored = text(stock, key);
        given = given || !trimWhitespace(stored).empty();
    }
    if (!given) return std::nullopt;
    for (const char* key : corners)
        if (!corner(stock, key)) return key;
    return std::nullopt;
}

}  // namespace qv
