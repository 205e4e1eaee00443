// How closely a simulated stock follows a relief: cut too deep, material left on average and at most.
#pragma once

#include "nc/StockHeightmap.h"
#include "threed/Relief.h"

namespace qv::Machining3D {

// All in mm, never negative.
struct Quality {
    double gouge = 0;     // deepest stock below even the lowest model height of a 3 × 3 block
    double meanLeft = 0;  // mean stock above the model (cells below it count as 0)
    double maxLeft = 0;   // most stock above the model

    friend bool operator==(const Quality&, const Quality&) = default;
};

// Compares every stock cell whose centre lies over an inner relief cell (one with all eight neighbours
// in the grid); the relief's outer ring and everything outside it are ignored. Nothing compared gives
// (0, 0, 0).
Quality quality(const StockHeightmap& map, const Relief& relief);

}  // namespace qv::Machining3D
