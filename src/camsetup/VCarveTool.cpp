// The library's cutter of a V-carve job's tool number, and the refusals of one that cannot carve the job.
#include "camsetup/VCarveTool.h"

#include <cmath>

#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"

namespace qv {

double vCutterAngle(const ToolEntry& tool) { return tool.vAngle.value_or(90); }

bool vCutterFits(const ToolEntry& tool, double angle, double diameter) {
    return tool.profile == "VCutter" && std::fabs(vCutterAngle(tool) - angle) <= 1e-6 &&
           std::fabs(tool.diameter - diameter) <= 1e-6;
}

std::optional<VCarveToolProblem> vcarveToolProblem(const VCarveSettings& settings, const ToolSnapshot& tools) {
    if (settings.tool == 0) return std::nullopt;
    const std::optional<ToolEntry> tool = tools.tool(settings.tool);
    if (!tool) return std::nullopt;
    if (tool->profile != "VCutter") return VCarveToolProblem{VCarveToolFault::notVCutter, *tool};
    if (std::fabs(vCutterAngle(*tool) - settings.angle) > 1e-6) return VCarveToolProblem{VCarveToolFault::angle, *tool};
    if (std::fabs(tool->diameter - settings.diameter) > 1e-6) return VCarveToolProblem{VCarveToolFault::diameter, *tool};
    return std::nullopt;
}

std::string vcarveToolReason(const VCarveToolProblem& problem, std::string (*number)(double)) {
    const ToolEntry& tool = problem.tool;
    const std::string head = "T" + std::to_string(tool.number);
    switch (problem.fault) {
    case VCarveToolFault::notVCutter:
        return head + " w bibliotece narzędzi to " + ToolEntry::profileName(tool.profile) + " „" + tool.name +
               "”; V-carving tnie frezem V.";
    case VCarveToolFault::angle:
        return head + " w bibliotece narzędzi to frez V o kącie " + number(vCutterAngle(tool)) + "°.";
    case VCarveToolFault::diameter:
        return head + " w bibliotece narzędzi to frez V o średnicy " + number(tool.diameter) + " mm.";
    }
    return {};
}

void requireVCarveTool(const VCarveSettings& settings, const ToolSnapshot& tools) {
    const std::optional<VCarveToolProblem> problem = vcarveToolProblem(settings, tools);
    if (!problem) return;
    auto written = [](double value) { return ncNumber(value); };
    std::string field;
    switch (problem->fault) {
    case VCarveToolFault::notVCutter: field = "tool=" + std::to_string(settings.tool); break;
    case VCarveToolFault::angle: field = "angle=" + ncNumber(settings.angle); break;
    case VCarveToolFault::diameter: field = "dia=" + ncNumber(settings.diameter); break;
    }
    throw CAMError(field + " w zapisie zadania: " + vcarveToolReason(*problem, +written));
}

}  // namespace qv
