// The settings from which a new machining operation is written.
#pragma once

#include <string>

#include "document/NumberRange.h"

namespace qv {

// The values a new operation's settings may take. Lengths are judged as G-code writes them.
namespace CAMLimits {
inline constexpr NumberRange depth{smallestStep, coordinateLimit, false, false, true};  // its size; below 0
inline constexpr NumberRange increment = writtenLength(coordinateLimit);
// A profile's or a pocket's path lies half the diameter (plus any finishing allowance) from its contour,
// and the geometry offsets contours by at most 100 000 mm: a diameter below that never exceeds it alone.
inline constexpr NumberRange diameter{ncSmallest, 100'000};
inline constexpr NumberRange clearance = writtenLength(coordinateLimit);
inline constexpr NumberRange finish{0, coordinateLimit};      // and below the tool's diameter
inline constexpr NumberRange tabHeight = writtenLength(coordinateLimit);  // and below the cut's depth
inline constexpr NumberRange tabWidth = writtenLength(coordinateLimit);
inline constexpr double maxPasses = 10'000;  // depth / increment
}  // namespace CAMLimits

// Lengths in mm (depth negative below the stock surface), feeds in mm/min, spindle in rpm.
struct CAMSettings {
    double depth = -3;
    double peck = 0;
    std::string leadType = "None";  // "None", "Spiral" or "Tangent"
    double leadValue = 0;           // ramp angle in degrees (Spiral) or tangent radius in mm (Tangent)
    double cutWidth = 0;            // 0: a single tool width
    double finish = 0;              // finishing allowance; 0: no finishing pass
    bool dogbone = false;
    double tabHeight = 0;  // 0: no holding tabs
    double tabWidth = 6;
    std::string toolProfile = "EndMill";
    double increment = 1;
    double diameter = 3;
    double feed = 300;
    double plunge = 100;
    double spindle = 24000;
    double clearance = 5;
    double tool = 3;  // a whole number held as a double

    friend bool operator==(const CAMSettings&, const CAMSettings&) = default;
};

}  // namespace qv
