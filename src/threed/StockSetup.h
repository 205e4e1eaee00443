// The stock block of a project's 2.5D part: its thickness and the free margin around the part, stored
// as one root comment.
#pragma once

#include <string_view>

#include "nc/SimulationSettings.h"

namespace qv {

class Project;
class Settings;

// mm. The block's top is at Z 0, its bottom at Z -thickness.
struct StockSetup {
    double thickness = 10;
    double margin = 5;
    friend bool operator==(const StockSetup&, const StockSetup&) = default;
};

// The user setting that gives the thickness of a project without a stock comment (mm; unset or not
// above 0: unsetStockThickness).
inline constexpr std::string_view simThicknessKey = SimulationSettings::thicknessKey;
inline constexpr double unsetStockThickness = 10;

// The thickness (mm) of a project without a stock comment as the settings give it: the value of
// simThicknessKey when it is a number above 0, else unsetStockThickness.
double defaultStockThickness(const Settings& settings);

// The first stock comment's values (an absent or unreadable value takes 10 mm or 5 mm); without a
// comment, defaultThickness (mm) and 5 mm. Never fails.
StockSetup stockSetup(const Project& project, double defaultThickness);

// stockSetup's margin, which no default changes (mm).
double stockMargin(const Project& project);

// Replaces the stock comment (one, the root's last child) and re-targets the operations of every
// feature that is not a pocket cut. Throws CAMError, changing nothing, unless 0 < thickness < 1000 and
// 0 <= margin < 1000.
void setStock(Project& project, double thickness, double margin);

}  // namespace qv
