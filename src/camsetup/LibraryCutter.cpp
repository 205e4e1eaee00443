// The one rule for a tool number given with a cutter: the library's tool of that number is that cutter.
#include "camsetup/LibraryCutter.h"

#include "camsetup/ToolPlan.h"
#include "camsetup/VCarveTool.h"
#include "tools/ToolLibrary.h"

namespace qv {

// Compares a cutter given under a tool number with the library's tool of that number, and words
// the difference. libraryCutterMismatch finds the first fault, and the reason functions turn the
// returned mismatch into text using the tool copied into it, so they need no second library
// lookup. passCutter and machining3DCutters bring the passes of a 3D run into the same GivenCutter
// form. Sizes are compared through this one function, so diameters and angles follow one
// tolerance.
bool sameCutterSize(double a, double b) { return ToolPlan::cutterIdentity(a) == ToolPlan::cutterIdentity(b); }

bool sameGivenCutter(const GivenCutter& a, const GivenCutter& b) {
    // Angles 60 and 60 agree, none and none agree, but 60 against none differs; no default angle
    // is filled in here.
    const bool angles = a.angle && b.angle ? sameCutterSize(*a.angle, *b.angle) : a.angle.has_value() == b.angle.has_value();
    return a.profile == b.profile && sameCutterSize(a.diameter, b.diameter) && angles;
}

std::optional<CutterMismatch> libraryCutterMismatch(const GivenCutter& cutter, const ToolSnapshot& tools) {
    if (cutter.number == 0) return std::nullopt;
    const std::optional<ToolEntry> tool = tools.tool(cutter.number);
    if (!tool) return std::nullopt;
    // The profile goes first since a diameter or angle means little between different shapes. The
    // tool is copied into the result, which therefore does not depend on the snapshot's lifetime.
    if (!cutter.profile.empty() && cutter.profile != tool->profile) return CutterMismatch{CutterFault::profile, *tool};
    // The tool's own profile is tested because the given one may be empty; an angle given for a
    // number whose tool is no V cutter is ignored.
    if (cutter.angle && tool->profile == "VCutter" && !sameCutterSize(*cutter.angle, vCutterAngle(*tool)))
        return CutterMismatch{CutterFault::angle, *tool};
    if (!sameCutterSize(cutter.diameter, tool->diameter)) return CutterMismatch{CutterFault::diameter, *tool};
    return std::nullopt;
}

std::string cutterMismatchReason(const CutterMismatch& mismatch, const GivenCutter& given, std::string (*number)(double)) {
    const ToolEntry& tool = mismatch.tool;
    const std::string head = "T" + std::to_string(tool.number);
    // Each case words one fault, and only the profile case uses the given cutter; the other two
    // state the library's size alone.
    switch (mismatch.fault) {
    case CutterFault::profile:
        return head + " w bibliotece narzędzi to " + ToolEntry::profileName(tool.profile) + " „" + tool.name +
               "”, a nie " + ToolEntry::profileName(given.profile) + ".";
    case CutterFault::angle:
        return head + " w bibliotece narzędzi to frez V o kącie " + number(vCutterAngle(tool)) + "°.";
    case CutterFault::diameter:
        return head + " w bibliotece narzędzi to " + ToolEntry::profileName(tool.profile) + " o średnicy " +
               number(tool.diameter) + " mm.";
    }
    // Reached only for a value outside the enumerators, as each case returns.
    return {};
}

std::string passCutterMismatchReason(const CutterMismatch& mismatch, const GivenCutter& given,
                                     std::string (*number)(double)) {
    // Unlike cutterMismatchReason this ignores which fault was found and prints shape and diameter
    // of both sides.
    const ToolEntry& tool = mismatch.tool;
    return "T" + std::to_string(tool.number) + " w bibliotece narzędzi: " + ToolEntry::profileName(tool.profile) + " Ø" +
           number(tool.diameter) + " mm („" + tool.name + "”); przejście: " + ToolEntry::profileName(given.profile) +
           " Ø" + number(given.diameter) + " mm.";
}

std::string missingCutterMessage(std::int64_t number, std::string_view diameterKey) {
    return "T" + std::to_string(number) + " nie ma w bibliotece narzędzi; podaj też średnicę („" +
           std::string(diameterKey) + "”) frezu.";
}

// The angle stays unset, so libraryCutterMismatch compares shape and diameter alone. With
// finishTool 2, finishBall true and finishDiameter 3, finishing gives {2, "BallNose", 3}.
GivenCutter passCutter(const Machining3DSettings& s, Machining3DPass pass) {
    auto shape = [](bool ball) { return std::string(ball ? "BallNose" : "EndMill"); };
    switch (pass) {
    case Machining3DPass::roughing: return {s.roughTool, shape(s.roughBall), s.roughDiameter};
    case Machining3DPass::finishing: return {s.finishTool, shape(s.finishBall), s.finishDiameter};
    case Machining3DPass::rest: return {s.restTool, shape(s.restBall), s.restDiameter};
    }
    return {};
}

std::vector<PassCutter> machining3DCutters(const Machining3DSettings& s) {
    std::vector<PassCutter> cutters;
    // The result takes its order from machining3DPasses and is empty when no pass is on.
    for (Machining3DPass pass : machining3DPasses)
        if (passOn(s, pass)) cutters.push_back({pass, passCutter(s, pass)});
    return cutters;
}

// The views point at string literals, so callers may keep them.
std::string_view passName(Machining3DPass pass) {
    switch (pass) {
    case Machining3DPass::roughing: return "obróbka zgrubna";
    case Machining3DPass::finishing: return "obróbka wykańczająca";
    case Machining3DPass::rest: return "obróbka resztek";
    }
    return {};
}

}  // namespace qv
