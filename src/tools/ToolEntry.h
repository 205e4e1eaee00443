// One cutter of the tool library with its cutting data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// One number field of a tool as validate() bounds it: from low to high, each end taken or not. key is the
// field's JSON member and tool library column.
struct ToolFieldRange {
    std::string_view key;
    double low = 0;
    bool lowIncluded = true;
    double high = 0;
    bool highIncluded = true;

    bool contains(double value) const {
        return (lowIncluded ? value >= low : value > low) && (highIncluded ? value <= high : value < high);
    }
    // "od 1 do 12", "od 0,0000001 do mniej niż 200", "od więcej niż 0 do 1": the bounds as the check
    // compares them, in the short number form.
    std::string text() const;
};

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

    // The bounds of every number field, in the order validate() checks them: number, diameter, vAngle,
    // flutes, feed, plunge, spindle, depthPerPass, stepOver. A step-over must also come to at least
    // smallestStep mm of the diameter.
    static const std::array<ToolFieldRange, 9>& ranges();
    static const ToolFieldRange& range(std::string_view key);

    // Throws CAMError with the message of the first rule the entry breaks: the field, the tool, the value
    // in the short number form and the bounds of ranges(); a V angle on a tool that is not a V cutter is
    // refused as such.
    void validate() const;

    // The entry in one line for menus: "T5 · Grawer V 90° · frez V Ø6 90°".
    std::string label() const;
};

}  // namespace qv
