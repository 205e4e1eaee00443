// Library tools written into machining operations as explicit CamBam parameters, and the comparison of
// the project's operations with the library before an export.
#include "camsetup/ApplyTool.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "cam/CAMSettings.h"
#include "cam/ToolProfiles.h"
#include "camsetup/LibraryCutter.h"
#include "camsetup/ToolNumbers.h"
#include "tools/ToolEntry.h"
#include "tools/ToolLibrary.h"
#include "document/DrawingNumber.h"
#include "platform/CAMError.h"
#include "document/NumberText.h"
#include "document/Project.h"
#include "document/Xml.h"

namespace qv {

std::string capitalizedWords(std::string_view text) {
    std::string out(text);
    bool wordStart = true;
    for (char& c : out) {
        if (c == ' ') {
            wordStart = true;
            continue;
        }
        if (c >= 'a' && c <= 'z' && wordStart) c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z' && !wordStart) c = static_cast<char>(c - 'A' + 'a');
        wordStart = false;
    }
    return out;
}

void applyTool(Project& project, const ToolEntry& tool, Operation operation) {
    tool.validate();
    const std::string kind = operation.kind();
    const auto accepted = acceptedToolProfiles(operation);
    if (std::find(accepted.begin(), accepted.end(), tool.profile) == accepted.end()) {
        if (kind == "drill" && tool.profile == "Drill")
            throw CAMError("„" + operation.name() + "”: " + std::string(spiralDrillMessage));
        throw CAMError(capitalizedWords(ToolEntry::profileName(tool.profile)) + " nie pasuje do operacji „" +
                       operation.name() + "” (" + kind + ").");
    }
    project.operationContainer(operation);  // throws for a view that is no longer part of this document
    // A parameter the operation holds twice is never written in one of its places.
    static constexpr std::string_view written[] = {"ToolNumber",     "ToolDiameter", "ToolProfile",    "CutFeedrate",
                                                   "PlungeFeedrate", "SpindleSpeed", "DepthIncrement", "StepOver"};
    for (const std::string& repeated : operation.repeatedParameters())
        if (std::find(std::begin(written), std::end(written), repeated) != std::end(written))
            throw CAMError(repeatedParameterMessage(repeated));
    // One number names one cutter in the whole project: another use of the number with another diameter
    // stays as it is, and this operation is not given the number beside it.
    const std::vector<ToolUse> projectUses = projectToolUses(project);
    std::vector<ToolUse> uses = projectUses;
    std::erase_if(uses, [&](const ToolUse& use) { return use.operation == operation.node(); });
    const ToolUse cutter{tool.number, tool.diameter, tool.profile, tool.profile == "VCutter" ? tool.vAngle : std::nullopt};
    if (const std::optional<ToolUse> clash = toolClash(uses, cutter))
        throw CAMError("Operacja " + operation.name() + ": " +
                           toolClashReason(*clash, cutter, [](double x) { return drawingNumber(x); }),
                       {operation.name(), clash->user});
    // Tool 0 changes no tool: the operation may not be cut by the cutter another leaves, nor leave another
    // cutter to a program for tool 0.
    if (const std::optional<KeptCutterClash> kept = operationKeptCutterClash(projectUses, operation.node(), cutter))
        throw CAMError("Operacja " + operation.name() + ": " +
                           keptCutterReason(*kept, [](double x) { return drawingNumber(x); }),
                       {kept->use.user, kept->previous.user});

    xmlNode* node = operation.node();
    put(node, "ToolNumber", std::to_string(tool.number), true);
    put(node, "ToolDiameter", number(tool.diameter), true);
    put(node, "ToolProfile", tool.profile, true);
    put(node, "CutFeedrate", number(tool.feed), true);
    put(node, "PlungeFeedrate", number(tool.plunge), true);
    put(node, "SpindleSpeed", number(tool.spindle), true);
    put(node, "DepthIncrement", number(tool.depthPerPass), true);
    if (kind == "pocket") put(node, "StepOver", number(tool.stepOver), true);
    // A stale angle must not survive a change of cutter; validation has already kept the angle in 1–179°.
    operation.setVAngle(tool.profile == "VCutter" ? std::optional<double>(tool.vAngle.value_or(90)) : std::nullopt);

    project.setChanged(true);
    project.reload();
}

bool useLibraryCutter(CAMSettings& settings, double d, double maxIncrement, const ToolSnapshot& tools) {
    settings.diameter = d;
    const std::optional<ToolEntry> tool = toolLike(tools, d);
    if (!tool) {
        // A number held as a double: one that is no whole number names no tool and stays for the checks.
        const double own = settings.tool;
        if (own == std::floor(own) && std::fabs(own) < 1e15)
            settings.tool = static_cast<double>(unusedToolNumber(tools.tools(), static_cast<std::int64_t>(own)));
        return false;
    }
    settings.tool = static_cast<double>(tool->number);
    settings.toolProfile = tool->profile;
    settings.feed = tool->feed;
    settings.plunge = tool->plunge;
    settings.spindle = tool->spindle;
    settings.increment = std::min(tool->depthPerPass, maxIncrement);
    return true;
}

std::vector<std::string> toolLibraryMismatches(const Project& project, const ToolLibrary& library,
                                               std::vector<std::string>* names) {
    std::vector<std::string> lines;
    for (const Operation& operation : project.operations()) {
        if (!operation.enabled()) continue;
        const xmlNode* node = operation.node();
        const auto toolNumber = operation.toolNumber();
        if (!toolNumber) continue;
        const auto tool = library.tool(*toolNumber);
        if (!tool) continue;
        const auto diameter = parseDouble(text(node, "ToolDiameter"));
        if (!diameter) continue;

        const std::string head = "„" + operation.name() + "”: T" + std::to_string(*toolNumber);
        if (!sameCutterSize(*diameter, tool->diameter)) {
            lines.push_back(head + " Ø" + drawingNumber(*diameter) + " mm, a w bibliotece Ø" +
                            drawingNumber(tool->diameter) + " mm (" + tool->name + ")");
            if (names) names->insert(names->end(), {operation.name(), tool->name});
            continue;
        }
        const std::string profile = text(node, "ToolProfile");
        if (!profile.empty() && profile != tool->profile && profile != "Unspecified") {
            lines.push_back(head + " to " + ToolEntry::profileName(profile) + ", a w bibliotece " +
                            ToolEntry::profileName(tool->profile));
            if (names) names->push_back(operation.name());
        }
    }
    return lines;
}

}  // namespace qv
