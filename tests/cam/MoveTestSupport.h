// Moves of hand-written test programs: rapids and feeds to a point.
#pragma once

#include <optional>

#include "cam/NCProgram.h"

namespace qv::test {

// A rapid move to (x, y, z).
inline Move rapid(double x, double y, double z) { return Move{V(x, y, z), true, std::nullopt, std::nullopt}; }

// A feed move to (x, y, z), at the feed rate when one is given (else the program's current one).
inline Move feed(double x, double y, double z, std::optional<double> f = std::nullopt) {
    return Move{V(x, y, z), false, f, std::nullopt};
}

// A feed move to (x, y, z) at 300 mm/min, or at the rate given (none: the program's current one).
inline Move cut(double x, double y, double z, std::optional<double> f = 300) {
    return Move{V(x, y, z), false, f, std::nullopt};
}

}  // namespace qv::test
