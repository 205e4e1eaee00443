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

// The slowest spindle speed, rpm, that an S word may ask for: a spindle is set in whole revolutions per
// minute (a PWM spindle reads S0.4 as stopped), so a smaller speed starts no spindle at all.
inline constexpr double smallestSpindle = 1;

// The smallest length, mm, that every G-code we write keeps apart from 0: controllers get lengths with 3
// decimals in mm and 4 in inches (0.0001 in is 0.00254 mm). A clearance closer than that to the stock top,
// or a step shorter than that, can be written as no height or no step at all.
inline constexpr double smallestStep = 0.003;

// Whether a feed and a plunge feed (mm/min) and a spindle speed (rpm) are written as more than F0 and S0
// (and the spindle as a speed that turns): the floors every machining setting is checked against. Not a
// number fails.
inline bool cuttingRatesAboveZero(double feed, double plunge, double spindle) {
    return feed >= smallestFeed && plunge >= smallestFeed && spindle >= smallestSpindle;
}

// Whether a Z is written above another in every G-code we write (a clearance above the stock top, a
// level below the one before): they are smallestStep apart, give or take the rounding of decimal input
// (1.003 − 1 is a little under 0.003). A length is judged as the height above 0. Not a number fails.
inline bool writtenAbove(double z, double below = 0) { return z - below >= smallestStep - 1e-9; }

// "%.7f" with a decimal point, trailing zeros and point removed, never an exponent, "-0" written "0".
std::string ncNumber(double value);

// From this magnitude on, a fixed text would run past the digits a double holds (1e300 has 301): the
// texts a person reads give such a value with an exponent instead.
inline constexpr double exponentFrom = 1e15;

// The shortest text that reads back as the value, with an exponent and without its "+" or leading
// zeros: "1e300", "-2.5e299", "1e-9". Not for non-finite values.
std::string exponentNumber(double value);

// A value as a message shows it when it refuses it: ncNumber's text when that reads back as the value
// itself, else the shortest decimal text that does, so that a value just under a floor never shows as
// the floor ("0.99999999", not "1"). Values too small for a short fixed text, and those from exponentFrom
// on, get an exponent ("1e-300", "1e300"); "?" when not finite.
std::string exactNumber(double value);

}  // namespace qv
