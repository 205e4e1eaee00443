// The stock block of a project's 2.5D part: its thickness and the free margin around the part, stored
// as one root comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Model3DMarker.h"
#include "document/NumberRange.h"

#include "nc/SimulationSettings.h"

namespace qv {

class Project;
class Settings;

// mm. The block's top is at Z 0, its bottom at Z -thickness.
struct StockSetup {
    double thickness = 10;
    double margin = 5;
    // The stored values that did not read (each not a number here), with their refusals.
    std::vector<Model3DMarker::UnreadField> unread{};
    friend bool operator==(const StockSetup&, const StockSetup&) = default;
};

// The stock's thickness and margin (mm): a thickness G-code writes as more than 0, both below 1000 mm.
inline constexpr NumberRange stockThicknessRange = writtenLength(1000);
inline constexpr NumberRange stockMarginRange{0, 1000};

// The user setting that gives the thickness of a project without a stock comment (mm; unset or not
// above 0: unsetStockThickness).
inline constexpr std::string_view simThicknessKey = SimulationSettings::thicknessKey;
inline constexpr double unsetStockThickness = 10;

// The thickness (mm) of a project without a stock comment as the settings give it: the value of
// simThicknessKey when it is a number above 0, else unsetStockThickness.
double defaultStockThickness(const Settings& settings);

// Every key of the stock comment, in the order it is written.
const std::vector<std::string>& stockKeys();
// The comment text the stock is stored as.
std::string stockComment(double thickness, double margin);

// The first stock comment's values (an absent value, like one that does not read, is not a number and
// noted in unread, as is a key given twice); a second stock comment is noted first, for both
// values, since neither says which stock is meant. Without a comment, defaultThickness (mm) and 5 mm. Never fails: for
// showing the stock and proposing it in forms.
StockSetup stockSetup(const Project& project, double defaultThickness);

// stockSetup for a use that cuts, sizes or places with the stock: a stored value that did not read is
// refused with its unread text (CAMError), never replaced by a default.
StockSetup usedStock(const Project& project, double defaultThickness);

// stockSetup's margin, which no default changes (mm); a stored margin that did not read is refused.
double stockMargin(const Project& project);

// Replaces the stock comment (one, the root's last child) and re-targets the operations of every
// feature that is not a pocket cut. Throws CAMError, changing nothing, unless the thickness and the margin
// are within their ranges and every extrusion operation's holding tabs stay lower than its new depth.
void setStock(Project& project, double thickness, double margin);

}  // namespace qv
