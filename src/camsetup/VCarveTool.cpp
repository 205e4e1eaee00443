// The library's cutter of a V-carve job's tool number, and the refusals of one that cannot carve the job.
#include "camsetup/VCarveTool.h"

#include <utility>

#include "camsetup/LibraryCutter.h"
#include "camsetup/VCarveJobs.h"
#include "document/Model3DMarker.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"

namespace qv {

// Checks a V-carve job's tool number against the tool library and words the refusal. The shared
// library check finds the first mismatch, vcarveToolProblem turns it into this module's own fault
// together with the library's cutter, and vcarveToolReason makes the text. requireVCarveTool runs
// both and throws, adding the stored record's key and value.
double vCutterAngle(const ToolEntry& tool) { return tool.vAngle.value_or(90); }

// An entry without an angle counts as 90°, so it fits a job at 90 but not one at 60.
bool vCutterFits(const ToolEntry& tool, double angle, double diameter) {
    return tool.profile == "VCutter" && sameCutterSize(vCutterAngle(tool), angle) && sameCutterSize(tool.diameter, diameter);
}

std::optional<VCarveToolProblem> vcarveToolProblem(const VCarveSettings& settings, const ToolSnapshot& tools) {
    const std::optional<CutterMismatch> mismatch =
        libraryCutterMismatch({settings.tool, "VCutter", settings.diameter, settings.angle}, tools);
    if (!mismatch) return std::nullopt;
    switch (mismatch->fault) {
    case CutterFault::profile: return VCarveToolProblem{VCarveToolFault::notVCutter, mismatch->tool};
    case CutterFault::angle: return VCarveToolProblem{VCarveToolFault::angle, mismatch->tool};
    case CutterFault::diameter: return VCarveToolProblem{VCarveToolFault::diameter, mismatch->tool};
    }
    // Reached only by a fault that no case names, which then counts as no problem: a value added
    // to CutterFault needs its own case.
    return std::nullopt;
}

std::string vcarveToolReason(const VCarveToolProblem& problem, std::string (*number)(double)) {
    const ToolEntry& tool = problem.tool;
    const std::string head = "T" + std::to_string(tool.number);
    switch (problem.fault) {
    case VCarveToolFault::notVCutter:
        return head + " w bibliotece narzędzi to " + ToolEntry::profileName(tool.profile) + " „" + tool.name +
               "”; V-carving tnie frezem V.";
    case VCarveToolFault::angle: return cutterMismatchReason({CutterFault::angle, tool}, {}, number);
    case VCarveToolFault::diameter: return cutterMismatchReason({CutterFault::diameter, tool}, {}, number);
    }
    return {};
}

void requireVCarveTool(const VCarveSettings& settings, const ToolSnapshot& tools) {
    const std::optional<VCarveToolProblem> problem = vcarveToolProblem(settings, tools);
    if (!problem) return;
    // Captures nothing, so the unary + below can turn it into the plain function pointer
    // vcarveToolReason takes.
    auto written = [](double value) { return ncNumber(value); };
    std::pair<std::string_view, std::string> field;
    switch (problem->fault) {
    case VCarveToolFault::notVCutter: field = {"tool", std::to_string(settings.tool)}; break;
    // The field quotes the job's value while the reason describes the library's cutter: a job at
    // 60° against a 90° cutter names angle with 60, then the cutter's 90°.
    case VCarveToolFault::angle: field = {"angle", ncNumber(settings.angle)}; break;
    case VCarveToolFault::diameter: field = {"dia", ncNumber(settings.diameter)}; break;
    }
    throw CAMError(Model3DMarker::fieldRefusal(VCarveJob::marker, field.first, field.second, vcarveToolReason(*problem, +written)));
}

}  // namespace qv
