// The carving parameters of a V-carve job: tool, V-bit geometry, depths, step, feeds and safe height.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/NumberRange.h"

namespace qv {

// The values validate() lets through (lengths in mm, the angle in degrees).
namespace VCarveLimits {
inline constexpr NumberRange angle{10, 170, true};
inline constexpr NumberRange diameter{ncSmallest, 100};
inline constexpr NumberRange depth{smallestStep, 100, false, true};  // maxDepth and stepDown; 0: none
inline constexpr NumberRange step{0.01, 2, true};
inline constexpr NumberRange clearance = writtenLength(500);
}  // namespace VCarveLimits

// Depths are millimetres, positive downwards; feeds mm/min; spindle rpm; clearance mm above the stock top.
struct VCarveSettings {
    std::int64_t tool = 5;    // tool number; 0 writes no tool change
    double angle = 90;        // included angle of the V bit, degrees
    double diameter = 6;      // bit diameter at the top of its cone
    double maxDepth = 0;      // deepest allowed cut; 0: only the cone limits the depth
    double stepDown = 0;      // depth per pass; 0: one pass at full depth
    double step = 0.1;        // distance between successive loops
    double feed = 500;        // cutting feed along the loops
    double plunge = 100;      // feed of plunges and linking moves
    double spindle = 24000;   // spindle speed
    double clearance = 5;     // safe height for rapid moves

    friend bool operator==(const VCarveSettings&, const VCarveSettings&) = default;

    // tan(angle / 2).
    double halfTan() const;
    // The depth at which the cone reaches its full diameter, limited by maxDepth when that is above 0.
    double depthLimit() const;
    // The first setting that breaks its rule and the refusal of the rule: finite numbers, angle 10 …
    // 170°, diameter, depths and step in range, positive feeds, spindle and clearance (a value G-code
    // writes as 0 is not positive), feeds, spindle and clearance not too large, tool 0 … 9999. The setting
    // is named as the member is ("angle", "maxDepth", "tool" …); none when every setting keeps its rule.
    struct Fault {
        std::string_view setting;
        std::string message;
    };
    std::optional<Fault> fault() const;
    // Throws CAMError with the refusal of fault().
    void validate() const;
};

}  // namespace qv
