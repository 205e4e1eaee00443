// Suggested spindle speed, feeds and depth per pass for a milling cutter in a given material.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace qv {

// The materials by the number the user types (1 … 6).
enum class WoodMaterial { softwood = 1, hardwood, mdf, plywood, acrylic, aluminium };

// The material of a typed number; none outside 1 … 6.
std::optional<WoodMaterial> woodMaterial(long long rawValue);
// Every material in number order.
const std::array<WoodMaterial, 6>& allWoodMaterials();
std::string_view materialName(WoodMaterial material);
// Chip load per tooth relative to softwood.
double materialFactor(WoodMaterial material);
// Depth per pass relative to the cutter diameter.
double materialDepthFactor(WoodMaterial material);

struct FeedsResult {
    double rpm = 0;     // rpm, whole
    double feed = 0;    // mm/min, whole
    double plunge = 0;  // mm/min, whole
    double depth = 0;   // mm per pass, one decimal, at least 0.1
    double chip = 0;    // mm per tooth, unrounded
    bool limited = false;  // the speed was lowered for the machine's maximum feed
};

namespace FeedsCalculator {

// Chip load per tooth in softwood (mm) for a cutter diameter (mm), interpolated in the table.
double softwoodChip(double diameter);

// The speed and feeds for the cutter; when the feed would pass the machine's maximum the speed is lowered
// (never below 8000 rpm) so that the chip stays thick. Callers pass at least one flute.
FeedsResult compute(double diameter, int flutes, WoodMaterial material, double rpm, double maxFeed);

}  // namespace FeedsCalculator

}  // namespace qv
