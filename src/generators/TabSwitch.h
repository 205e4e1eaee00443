// The one-step switch of a profile operation's automatic holding tabs.
#pragma once

#include <string_view>

#include "platform/TrialCheck.h"

namespace qv {

class Operation;
class Project;
class ToolSnapshot;

inline constexpr std::string_view tabsOnlyInProfileMessage = "Mostki są tylko w operacji profilu.";

// On: fills in the tab sizes that are missing (and width, height and maximum count that are not above 0),
// lowers a tab that is at least as high as the cut is deep to a third of the depth (at least 0.5 mm) and
// sets the method "Automatic"; tabs that would leave a tool ring nothing to cut at the full depth are then
// refused naming the operation (AdvancedCAM::checkHoldingTabCoverage with the tools). Off: sets the method
// "None" and keeps the sizes. Throws CAMError tabsOnlyInProfileMessage for an operation that is not a
// profile. Marks the project changed (no reload); the caller's edit path undoes a refused switch. The check
// of the tabs lays out the profile's tool rings, so its work grows with the contours: it is the trial's.
void setTabs(Project& project, bool on, const Operation& operation, const ToolSnapshot& tools, TrialCheck trial = {});

// A profile operation with a HoldingTabs group whose TabMethod is not "None".
bool tabsOn(const Operation& operation);

}  // namespace qv
