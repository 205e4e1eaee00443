// The stock box of a CamBam part or project: the block of material its operations cut.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>

#include "document/V.h"

namespace qv {

// The corners of a "Stock" element as stored ("PMin" and "PMax"), mm.
struct StockBox {
    V low;
    V high;

    // Whether the minimum lies above the maximum on some axis: such a box holds no material. Stored
    // projects may carry one; it is read as it is and never taken as material.
    bool inverted() const { return low.x > high.x || low.y > high.y || low.z > high.z; }
};

// The box of a "Stock" element (none for null): its two corners when both read as points (three finite
// numbers, "x,y,z") and differ somewhere; none otherwise, as CamBam writes a stock it was not given as two
// equal corners.
std::optional<StockBox> stockBox(const xmlNode* stock);

// The corner of a "Stock" element that is given but does not read as a point ("PMin" before "PMax"): a
// box that cannot be read is neither material nor unset. None for null, when both corners read, or when
// neither holds any text (a stock that was never given).
std::optional<std::string> unreadStockCorner(const xmlNode* stock);

}  // namespace qv
