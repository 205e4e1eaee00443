// The holding-tab switch of profile operations.
#include "generators/TabSwitch.h"

#include <algorithm>
#include <array>

#include "camsetup/HoldingTabsForm.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"

namespace qv {

namespace {

// Switches a profile's holding tabs by editing the operation's HoldingTabs node in place.
// Switching on repairs the sizes from a table of defaults, limits the height against the cut
// depth, sets the method and then checks the finished result; switching off touches only the
// method, so the sizes survive for the next time.
struct TabDefault {
    std::string_view name;
    std::string_view value;
    bool replacesNonPositive;  // a stored number ≤ 0 is replaced too
};

constexpr std::array<TabDefault, 8> tabDefaults = {{
    {"Width", "6", true},
    {"Height", "2", true},
    {"MinimumTabs", "4", false},
    {"MaximumTabs", "8", true},
    {"TabDistance", "80", false},
    {"TabStyle", "Square", false},
    {"SizeThreshold", "0", false},
    {"UseLeadIns", "False", false},
}};

}  // namespace

void setTabs(Project& project, bool on, const Operation& operation, const ToolSnapshot& tools, TrialCheck trial) {
    if (operation.kind() != "profile") throw CAMError(std::string(tabsOnlyInProfileMessage));
    xmlNode* tabs = ensure(operation.node(), "HoldingTabs");
    setAttr(tabs, "state", "Value");
    if (on) {
        for (const TabDefault& entry : tabDefaults) {
            const std::string current = text(tabs, entry.name);
            const auto value = parseDouble(current);
            // Text that is not a number is kept, as is a zero in a row without the flag, such as
            // MinimumTabs.
            if (current.empty() || (entry.replacesNonPositive && value && *value <= 0)) put(tabs, entry.name, entry.value);
        }
        // Read after the defaults are in, so a height just filled in is limited too.
        const auto height = parseDouble(text(tabs, "Height"));
        const auto depth = parseDouble(text(operation.node(), "TargetDepth"));
        // At depth -6 a height of 6 becomes 2; at depth -1.2 a third would be 0.4, so 0.5 is
        // written.
        if (height && depth && *height >= -*depth) put(tabs, "Height", number(std::max(*depth / -3, 0.5)));
        put(tabs, "TabMethod", "Automatic");
        if (!trial.passed) checkHoldingTabs(project, operation, tools, trial.cancellation);
    } else {
        put(tabs, "TabMethod", "None");
    }
    project.setChanged(true);
}

bool tabsOn(const Operation& operation) {
    if (operation.kind() != "profile") return false;
    const xmlNode* tabs = child(operation.node(), "HoldingTabs");
    return tabs && text(tabs, "TabMethod") != "None";
}

}  // namespace qv
