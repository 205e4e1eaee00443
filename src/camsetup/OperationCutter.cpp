// The cutter of a stored operation as the export reads it, and the one rule for it: its kind's profiles,
// the library's tool of its number, one cutter per number in the project.
#include "camsetup/OperationCutter.h"

#include <cmath>

#include "cam/ToolProfiles.h"
#include "camsetup/ApplyTool.h"
#include "camsetup/ToolNumbers.h"
#include "document/DrawingNumber.h"
#include "document/NumberText.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "document/Xml.h"
#include "platform/CAMError.h"
#include "tools/ToolLibrary.h"

namespace qv {

// Rebuilds the cutter of a stored operation and decides whether it may be used. operationCutter
// reads the drawing's values and fills gaps from the tool library; the refusal functions build on
// that result and return a reason, or nothing when there is no objection. requireOperationCutter
// turns such a reason into an exception. Nothing here changes the project, so a new tool must be
// written to the operation before it is judged. This comparison includes number and drilling
// method, which sameGivenCutter leaves out.
bool OperationCutter::sameAs(const OperationCutter& other) const {
    return cutter.number == other.cutter.number && sameGivenCutter(cutter, other.cutter) && method == other.method;
}

std::optional<OperationCutter> operationCutter(const Operation& operation, const ToolSnapshot& tools) {
    const std::optional<long long> number = operation.toolNumber();
    if (!number) return std::nullopt;
    // A number the library lacks is no failure yet: the operation's own diameter can still
    // describe the cutter.
    const std::optional<ToolEntry> tool = tools.tool(*number);
    const xmlNode* element = operation.node();
    OperationCutter result;
    result.cutter.number = *number;
    // A diameter saved as 0 (or one that does not read) is the library tool's, as the export takes it.
    const std::optional<double> diameter = parseDouble(text(element, "ToolDiameter"));
    // With a library tool of 3 mm, a stored 6 stays 6 while a stored 0, negative or non-finite
    // value becomes 3; without a library tool those leave no cutter at all.
    if (diameter && std::isfinite(*diameter) && *diameter > 0) result.cutter.diameter = *diameter;
    else if (tool) result.cutter.diameter = tool->diameter;
    else return std::nullopt;
    // The presence of the element decides, not its text: an empty ToolProfile stays empty and is
    // not replaced by the library's profile.
    result.cutter.profile = child(element, "ToolProfile") ? text(element, "ToolProfile") : tool ? tool->profile : "EndMill";
    if (result.cutter.profile == "VCutter") result.cutter.angle = operation.vAngle();
    if (operation.kind() == "drill") result.method = drillingMethod(operation);
    return result;
}

// The checks run from the operation itself outwards to the library and then the project, and the
// first objection is returned, so later ones show up after the earlier are solved.
std::optional<std::string> operationCutterRefusal(const Project& project, const Operation& operation,
                                                  const ToolSnapshot& tools) {
    const std::optional<OperationCutter> cut = operationCutter(operation, tools);
    // No reason is given for an unreadable cutter, so an empty result does not prove that the
    // operation has one.
    if (!cut) return std::nullopt;
    const GivenCutter& cutter = cut->cutter;
    const std::string kind = operation.kind();
    // A kind the generator does not machine is refused by the generator whatever it cuts with.
    if (!acceptedToolProfiles(kind, cut->method).empty() && !acceptsToolProfile(kind, cut->method, cutter.profile)) {
        // The kind "drill" refusing a "Drill" profile comes from the drilling method, hence a
        // message of its own instead of the general one.
        if (kind == "drill" && cutter.profile == "Drill") return std::string(spiralDrillMessage);
        return capitalizedWords(ToolEntry::profileName(cutter.profile)) + " nie pasuje do operacji „" + operation.name() +
               "” (" + kind + ").";
    }
    // The lambda must stay without captures, because the reason functions take a plain function
    // pointer.
    auto written = [](double x) { return drawingNumber(x); };
    if (const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(cutter, tools))
        return cutterMismatchReason(*mismatch, cutter, written);
    const std::vector<ToolUse> projectUses = projectToolUses(project);
    // Two lists are needed. The number clash uses a copy without this operation, so that its own
    // stored use cannot clash with it; the tool 0 check gets the full list together with the
    // operation's node, because it depends on neighbours in the sequence.
    std::vector<ToolUse> uses = projectUses;
    std::erase_if(uses, [&](const ToolUse& use) { return use.operation == operation.node(); });
    const ToolUse use{cutter.number, cutter.diameter, cutter.profile, cutter.angle};
    if (const std::optional<ToolUse> clash = toolClash(uses, use)) return toolClashReason(*clash, use, written);
    // Tool 0 changes no tool: its program is cut by the cutter the program before it leaves.
    if (const std::optional<KeptCutterClash> kept = operationKeptCutterClash(projectUses, operation.node(), use))
        return keptCutterReason(*kept, written);
    return std::nullopt;
}

void requireOperationCutter(const Project& project, const Operation& operation, const ToolSnapshot& tools) {
    // The operation's name goes into the message and also into the error's list of names.
    if (const std::optional<std::string> refusal = operationCutterRefusal(project, operation, tools))
        throw CAMError("Operacja " + operation.name() + ": " + *refusal, {operation.name()});
}

std::optional<std::string> resolvedCutterRefusal(const Operation& operation, const NCProgram& program,
                                                 const ToolSnapshot& tools) {
    // A program without a number or diameter cannot be compared and is passed over.
    if (!program.toolNumber || !program.toolDiameter) return std::nullopt;
    OperationCutter made;
    // A missing profile becomes empty, which the library comparison skips. The angle is taken for
    // a V cutter alone, as operationCutter does, so that both sides compare alike.
    made.cutter = {*program.toolNumber, program.toolProfile.value_or(""), *program.toolDiameter,
                   program.toolProfile == "VCutter" ? program.vAngle : std::nullopt};
    if (operation.kind() == "drill") made.method = drillingMethod(operation);
    const std::optional<OperationCutter> stored = operationCutter(operation, tools);
    // If the operation stores T1 Ø3 and the program has T1 Ø6, they differ and the library
    // decides: a T1 of 3 mm there gives a refusal, one of 6 mm gives none. An operation with no
    // readable cutter goes on to the library as well.
    if (stored && stored->sameAs(made)) return std::nullopt;
    const std::optional<CutterMismatch> mismatch = libraryCutterMismatch(made.cutter, tools);
    if (!mismatch) return std::nullopt;
    auto written = [](double x) { return drawingNumber(x); };
    return "Styl CAM daje narzędzie T" + std::to_string(made.cutter.number) + " Ø" + written(made.cutter.diameter) +
           " mm: " + cutterMismatchReason(*mismatch, made.cutter, written);
}

}  // namespace qv
