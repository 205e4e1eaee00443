// Self-test suite of the tabs of a new profile: written at creation, the tool rising over them, switched
// off and on again keeping their size, the default size at the first switch-on, and a tab higher than the
// cut refused.
#include "generators/selftest/ProfileTabsFormSelfTest.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cam/CAMSettings.h"
#include "cam/CreateOperation.h"
#include "cam/Mach3.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "generators/TabSwitch.h"
#include "platform/selftest/SelfTestChecks.h"
#include "tools/selftest/SampleTools.h"

namespace qv {

namespace {

// Feed moves from the bottom of the cut (−6) up onto the top of a tab (−4).
int lifts(const std::vector<Move>& moves) {
    // The depth −6 and the tab top −4 are fixed here and must follow the suite's settings. Asking
    // for −6 in the move before tells a climb onto a tab from a pass that merely runs at −4, a
    // level that 2 mm steps can also reach.
    int count = 0;
    for (size_t i = 1; i < moves.size(); ++i)
        if (std::fabs(moves[i - 1].p.z + 6) <= 1e-6 && !moves[i].rapid && std::fabs(moves[i].p.z + 4) <= 1e-6) ++count;
    return count;
}

}  // namespace

// One profile is taken through tabs on, off and on again, so the order of the steps matters: each
// check reads the state left by the one before. The last two cases create operations of their own
// on the same rectangle.
std::int64_t runProfileTabsFormTests() {
    SuiteChecks checks("Mostki w nowym profilu", "Mostki w nowym profilu: ", "Mostki w nowym profilu: ");

    CAMSettings settings;
    // With the bottom at −6, a 2 mm tab has its top at −6 + 2 = −4, the level looked for below.
    settings.depth = -6;
    settings.tabHeight = 2;
    settings.tabWidth = 6;
    settings.increment = 2;
    settings.diameter = 3;
    settings.tool = 1;

    Project project = Project::blank();
    const std::string rect = project.addRect(V(0, 0), 120, 80);
    const Operation profile = createOperation(project, "profile", {rect}, settings, false, sampleTools());
    // Looks the element up anew at each call, because setTabs may change it in between; the result
    // is null when there is none.
    const auto tabsOf = [](const Operation& operation) { return child(operation.node(), "HoldingTabs"); };

    checks.check(tabsOf(profile) && text(tabsOf(profile), "TabMethod") == "Automatic" &&
                     text(tabsOf(profile), "Height") == "2",
                 "new profile with automatic 2 mm tabs");

    const NCProgram first = Mach3::generate(project, profile, sampleRun());
    // Starting from infinity makes a program without feed moves fail the depth check.
    double lowest = std::numeric_limits<double>::infinity();
    bool overTab = false;
    for (const Move& move : first.moves) {
        if (move.rapid) continue;
        lowest = std::min(lowest, move.p.z);
        overTab = overTab || std::fabs(move.p.z + 4) <= 1e-6;
    }
    checks.check(std::fabs(lowest + 6) <= 1e-6 && overTab, "cuts to −6 and rises to −4 over the tabs");

    // The width is changed from the 6 mm of the settings to 9, so that the later check can tell a
    // remembered size from a freshly written one.
    if (xmlNode* tabs = tabsOf(profile)) put(tabs, "Width", "9");
    setTabs(project, false, profile, sampleTools());
    const NCProgram second = Mach3::generate(project, profile, sampleRun());
    // The first program serves as the control: its lifts show that a count of zero comes from the
    // switch and not from a cut that never had tabs.
    checks.check(!tabsOn(profile) && lifts(second.moves) == 0 && lifts(first.moves) > 0,
                 "tabs off: no lifts from the bottom (on: lifts)");

    setTabs(project, true, profile, sampleTools());
    checks.check(tabsOn(profile) && tabsOf(profile) && text(tabsOf(profile), "Width") == "9" &&
                     text(tabsOf(profile), "Height") == "2",
                 "tabs back on with the remembered size");

    // A zero tab height gives a profile created without tabs, so switching them on has no earlier
    // size to restore.
    CAMSettings untabbed = settings;
    untabbed.tabHeight = 0;
    const Operation untabbedProfile = createOperation(project, "profile", {rect}, untabbed, false, sampleTools());
    setTabs(project, true, untabbedProfile, sampleTools());
    checks.check(tabsOf(untabbedProfile) && text(tabsOf(untabbedProfile), "Width") == "6" &&
                     text(tabsOf(untabbedProfile), "TabMethod") == "Automatic",
                 "first switch-on uses 6 × 2 mm");

    // A 7 mm tab on a cut 6 mm deep would end at −6 + 7 = 1, above the top of the material.
    CAMSettings tooHigh = settings;
    tooHigh.tabHeight = 7;
    checks.rejects("tab higher than the cut refused",
                   [&] { createOperation(project, "profile", {rect}, tooHigh, false, sampleTools()); });
    return checks.passed();
}

}  // namespace qv
