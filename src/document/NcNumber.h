// The number text of G-code.
#pragma once

#include <string>

namespace qv {

// The smallest positive value ncNumber writes as other than 0. Feeds, spindle speeds and tool diameters
// below it are refused like 0, so that F0 or S0 is never written from a value that is not 0.
inline constexpr double ncSmallest = 1e-7;

// The smallest feed, mm/min, that every G-code we write carries as more than F0: controllers get F with
// 3 decimals in mm and 4 in inches (0.00005 in/min is 0.00127 mm/min).
inline constexpr double smallestFeed = 0.002;

// Whether a feed and a plunge feed (mm/min) and a spindle speed (rpm) are written as more than F0 and S0:
// the floors every machining setting is checked against. Not a number fails.
inline bool cuttingRatesAboveZero(double feed, double plunge, double spindle) {
    return feed >= smallestFeed && plunge >= smallestFeed && spindle >= ncSmallest;
}

// "%.7f" with a decimal point, trailing zeros and point removed, never an exponent, "-0" written "0".
std::string ncNumber(double value);

}  // namespace qv
