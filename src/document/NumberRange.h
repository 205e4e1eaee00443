// The range a stored setting may take: one description that both the check of a record and the check of a
// value given for it use, so that what one accepts the other never refuses.
#pragma once

#include <cmath>

#include "document/EditLimits.h"
#include "document/NcNumber.h"

namespace qv {

struct NumberRange {
    double low = 0;
    double high = coordinateLimit;
    bool highIncluded = false;  // high itself is allowed
    bool zeroToo = false;       // 0 is allowed besides low … high ("0 = none")
    bool magnitude = false;     // the value's size is judged (a depth given as 2 or -2)

    // Not a number fails. A floor of smallestStep is judged as G-code writes lengths (writtenAbove).
    bool contains(double value) const {
        const double v = magnitude ? std::fabs(value) : value;
        if (!std::isfinite(v)) return false;
        if (zeroToo && v == 0) return true;
        const bool aboveLow = low == smallestStep ? writtenAbove(v) : v >= low;
        return aboveLow && (highIncluded ? v <= high : v < high);
    }
};

// Feeds (mm/min) and spindle speeds (rpm) of a machining setting, and a tool number.
inline constexpr NumberRange feedRange{smallestFeed, 100'000, true};
inline constexpr NumberRange spindleRange{smallestSpindle, 100'000, true};
inline constexpr NumberRange toolNumberRange{0, 9999, true};

// A length of the drawing: a coordinate, a translation.
inline constexpr NumberRange coordinateRange{0, coordinateLimit, false, false, true};
// A length that G-code writes as more than 0, up to (not including) the limit.
constexpr NumberRange writtenLength(double below) { return {smallestStep, below}; }

}  // namespace qv
