// The user settings of the stock simulation, shared by the preview window, the V-carve dialog and the
// default stock of a 2.5D part (numbers: mm, mm, degrees).
#pragma once

#include <string_view>

namespace qv::SimulationSettings {

inline constexpr std::string_view thicknessKey = "sim.thickness";
inline constexpr std::string_view marginKey = "sim.margin";
inline constexpr std::string_view angleKey = "sim.vangle";

}  // namespace qv::SimulationSettings
