// The cutters each kind of machining operation cuts with, by tool profile.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Operation;

// The drilling method a drill operation's program follows: its own "DrillingMethod" text, "SpiralMill_CW"
// when it has none (as the generator reads it).
std::string drillingMethod(const Operation& operation);

// Whether a drill operation of that method mills spiral holes rather than drilling with a canned cycle.
inline bool spiralMethod(std::string_view drillMethod) { return drillMethod != "CannedCycle"; }

// The tool profiles an operation kind (its element name) cuts with: a profile and an engraving an end mill
// or a V cutter, a pocket an end mill, a drilling cycle ("CannedCycle") an end mill or a drill, and a spiral
// hole (a drill operation of any other method) an end mill alone: a drill bit has no side edges to mill a
// helix with. Any other kind none. drillMethod counts for "drill" only.
std::vector<std::string_view> acceptedToolProfiles(std::string_view kind, std::string_view drillMethod);
// The same for a stored operation, by its kind and drilling method.
std::vector<std::string_view> acceptedToolProfiles(const Operation& operation);

// Whether the operation kind (and drilling method) cuts with the profile.
bool acceptsToolProfile(std::string_view kind, std::string_view drillMethod, std::string_view profile);

// The refusal of a spiral hole cut with a drill bit.
inline constexpr std::string_view spiralDrillMessage =
    "Otwór spiralny frezuje się frezem płaskim, a wiertło nie ma krawędzi bocznych — wybierz frez płaski albo "
    "metodę „Cykl wiercenia”.";

}  // namespace qv
