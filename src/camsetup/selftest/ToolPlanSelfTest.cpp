// The built-in self-test of tool plans.
#include "camsetup/selftest/ToolPlanSelfTest.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "camsetup/ToolPlan.h"
#include "platform/selftest/SelfTestChecks.h"
#include "platform/CAMError.h"
#include "document/TextLines.h"
#include "document/TextList.h"

namespace qv {

namespace {

// Checks how ToolPlan joins several G-code programs when their tools match, change or conflict.
// Small programs are built from text, a tool number and a diameter, joined in automatic or manual
// mode, and judged by counting or searching lines in the result. A conflict here means one tool
// number with two diameters: automatic mode must refuse it, and manual mode must pause with M0
// instead of calling M6.
NCProgram program(std::string text, int tool, double diameter) {
    NCProgram p;
    p.text = std::move(text);
    p.toolNumber = tool;
    p.toolDiameter = diameter;
    return p;
}

// What the 2D generator writes for a short cut with tool k.
NCProgram generated(int tool) {
    // The text carries its own M5, M9 and M30, so the joined result shows which of these endings
    // were dropped.
    return program("G0 Z5\nT" + std::to_string(tool) + " M6\nG0 Z5\nS24000 M3\nG1 X1 Y1 Z-1 F300\nG0 Z5\nM5\nM9\nM30\n",
                   tool, 3);
}

// Compares whole lines, so a count of "M5" is not raised by a longer line that contains it.
long countLines(std::string_view text, std::string_view line) {
    auto all = splitLines(text);
    return std::count(all.begin(), all.end(), line);
}

}  // namespace

std::int64_t runToolPlanTests() {
    SuiteChecks checks("ToolPlan", "Tool plan test failed: ");
    const std::string base = "G0 Z5\nT3 M6\nG0 Z5\nS12000 M3\nM5\nM30\n";
    // Programs a and b differ in diameter alone, which makes them the conflicting pair; c has tool
    // 0 and no tool line, and d is the same text with T2 in place of T3.
    const NCProgram a = program(base, 3, 3);
    const NCProgram b = program(base, 3, 2.5);
    const NCProgram c = program("G0 Z5\nS12000 M3\nM5\nM30\n", 0, 3);
    std::string baseT2 = base;
    baseT2.replace(baseT2.find("T3"), 2, "T2");
    const NCProgram d = program(baseT2, 2, 2);

    // The diameters are expected in ascending order, although the programs come in as 3 and then
    // 2.5.
    auto found = ToolPlan::conflicts({a, b});
    checks.check(!found.empty() && found.front().diameters == std::vector<double>{2.5, 3},
                 "same tool number with different diameters detected");

    bool refused = false;
    try {
        ToolPlan::combine({a, b});
    } catch (const CAMError& e) {
        // An error about something else leaves refused false, so the test passes just for the
        // message about diameters.
        refused = contains(e.message(), "różne średnice");
    }
    checks.check(refused, "conflicting tools refuse automatic export");

    const std::string manual = ToolPlan::combine({a, b}, true).text;
    checks.check(countLines(manual, "M0") == 2, "manual plan pauses at each conflicting tool");
    // The added line break lets the search find an M6 that ends the last line too.
    checks.check(!contains(manual + "\n", "M6\n"), "manual plan never invokes conflicting magazine M6");
    checks.check(contains(manual, "D2.5 mm") && contains(manual, "D3 mm"), "required cutter diameter is explicit");
    checks.check(countLines(manual, "M30") == 1, "only one final M30");

    checks.check(!contains(ToolPlan::combine({a, a}).text, "M0"), "matching tools retain ordinary M6");
    checks.check(contains(ToolPlan::combine({c}, true).text, "M0\nS12000 M3"),
                 "manual tool zero pauses without losing spindle start");

    // Tool 2 has no conflict of its own, yet in manual mode it must pause as well: three programs,
    // three M0 lines.
    const std::string three = ToolPlan::combine({a, b, d}, true).text;
    checks.check(!contains(three, "T2 M6") && countLines(three, "M0") == 3,
                 "manual plan does not mix automatic and manual tool changes");

    // Three programs bring three M5 and three tool calls; one of each may remain.
    const std::string same = ToolPlan::combine({generated(1), generated(1), generated(1)}).text;
    auto sameLines = splitLines(same);
    // Searches from the end, so blank lines after M30 do not matter.
    auto lastNonEmpty = std::find_if(sameLines.rbegin(), sameLines.rend(), [](auto l) { return !l.empty(); });
    checks.check(countLines(same, "M5") == 1 && lastNonEmpty != sameLines.rend() && *lastNonEmpty == "M30" &&
                     countLines(same, "T1 M6") == 1,
                 "same tool: one M6, spindle stops only at the end");

    // Two M5 are expected here, one before the change to T2 and one at the end; the comparison of
    // positions confirms the first.
    const std::string change = ToolPlan::combine({generated(1), generated(2)}).text;
    auto changeLines = splitLines(change);
    auto firstM5 = std::find(changeLines.begin(), changeLines.end(), "M5");
    auto firstT2 = std::find(changeLines.begin(), changeLines.end(), "T2 M6");
    checks.check(countLines(change, "M5") == 2 && firstT2 != changeLines.end() && firstM5 < firstT2,
                 "tool change: spindle stops before M6");
    return checks.passed();
}

}  // namespace qv
