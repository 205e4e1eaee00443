// One cutter of the tool library with its cutting data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Units: diameter and depthPerPass in mm, vAngle in degrees (included angle), feed and plunge in
// mm/min, spindle in rpm, stepOver as a fraction of the diameter.
struct ToolEntry {
    std::int64_t number = 0;
    std::string name;
    std::string profile;
    double diameter = 0;
    std::optional<double> vAngle;
    std::int64_t flutes = 0;
    double feed = 0;
    double plunge = 0;
    double spindle = 0;
    double depthPerPass = 0;
    double stepOver = 0;
    std::string notes;

    bool operator==(const ToolEntry&) const = default;

    // The valid profiles, in the order in which choices are offered.
    static const std::array<std::string_view, 4>& profiles();
    static bool isProfile(std::string_view profile);
    // "frez płaski", "frez kulisty", "frez V", "wiertło"; any other text unchanged.
    static std::string profileName(std::string_view profile);

    // Throws CAMError with the message of the first rule the entry breaks.
    void validate() const;

    // The entry in one line for menus: "T5 · Grawer V 90° · frez V Ø6 90°".
    std::string label() const;
};

}  // namespace qv
