// The feeds and speeds table and formula.
#include "camsetup/FeedsCalculator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// Turns a cutter's diameter, flute count and material into a spindle speed, feeds and a depth per
// pass. One table gives each material a name and two factors, another gives the softwood chip load
// by diameter. compute scales the chip load by the material's factor, multiplies it up to a feed,
// and lowers the speed when that feed exceeds the machine's limit.
struct MaterialRow {
    std::string_view name;
    double factor;
    double depthFactor;
};

const MaterialRow& row(WoodMaterial material) {
    static const MaterialRow rows[] = {
        {"miękkie drewno (sosna, świerk)", 1.0, 1.0}, {"twarde drewno (dąb, buk, jesion)", 0.8, 0.5},
        {"MDF", 1.15, 1.0},                          {"sklejka", 0.9, 0.75},
        {"pleksi / plastik", 0.7, 0.5},              {"aluminium", 0.3, 0.2},
    };
    // The rows follow the enum's order, which starts at 1; a value outside 1 to 6 would index past
    // the table, so woodMaterial refuses it before the cast.
    return rows[static_cast<int>(material) - 1];
}

// Softwood chip load per tooth (mm) by cutter diameter (mm).
constexpr std::pair<double, double> chipTable[] = {{1, 0.02},  {2, 0.04},  {3, 0.06},  {4, 0.08}, {6, 0.12},
                                                   {8, 0.15},  {10, 0.18}, {12, 0.20}, {16, 0.25}};

}  // namespace

std::optional<WoodMaterial> woodMaterial(long long rawValue) {
    if (rawValue < 1 || rawValue > 6) return std::nullopt;
    return static_cast<WoodMaterial>(rawValue);
}

const std::array<WoodMaterial, 6>& allWoodMaterials() {
    static const std::array<WoodMaterial, 6> all = {WoodMaterial::softwood, WoodMaterial::hardwood,
                                                    WoodMaterial::mdf,      WoodMaterial::plywood,
                                                    WoodMaterial::acrylic,  WoodMaterial::aluminium};
    return all;
}

std::string_view materialName(WoodMaterial material) { return row(material).name; }
double materialFactor(WoodMaterial material) { return row(material).factor; }
double materialDepthFactor(WoodMaterial material) { return row(material).depthFactor; }

double FeedsCalculator::softwoodChip(double diameter) {
    if (diameter <= 1) return 0.02;
    if (diameter > 16) return 0.25;
    for (size_t i = 1; i < std::size(chipTable); ++i) {
        const auto [d1, c1] = chipTable[i];
        if (d1 < diameter) continue;
        const auto [d0, c0] = chipTable[i - 1];
        // Linear between neighbours: diameter 5 lies between 4 (0.08) and 6 (0.12), giving 0.08 +
        // 0.04 · 1 / 2 = 0.10.
        return c0 + (c1 - c0) * (diameter - d0) / (d1 - d0);
    }
    return 0.25;  // not reached for a number; a NaN diameter lands here
}

FeedsResult FeedsCalculator::compute(double diameter, int flutes, WoodMaterial material, double rpm, double maxFeed) {
    const double z = flutes;
    const double chip = softwoodChip(diameter) * materialFactor(material);
    double speed = rpm;
    double feed = z * rpm * chip;
    bool limited = false;
    if (feed > maxFeed) {
        // Softwood, 6 mm, 2 flutes, limit 3000: 3000 / (0.12 · 2) = 12500 rpm. With limit 1500 the
        // 8000 floor applies, and its feed of 1920 is cut to 1500.
        speed = std::max(maxFeed / (chip * z), 8000.0);
        feed = std::min(chip * speed * z, maxFeed);
        limited = true;
    }
    // Rounded to a tenth: hardwood at 6 mm gives 3.0.
    const double depth = std::max(std::round(materialDepthFactor(material) * diameter * 10) / 10, 0.1);
    return {std::round(speed), std::round(feed), std::round(feed / 3), depth, chip, limited};
}

}  // namespace qv
