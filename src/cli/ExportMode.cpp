// --export-nc: every enabled 2D operation and V-carve job of a project as one internal program.
#include "camsetup/VCarveJobs.h"
#include "cli/ExportMode.h"

#include <cmath>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "camsetup/ToolNumbers.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJob.h"
#include "document/NamedErrors.h"
#include "document/NcNumber.h"
#include "platform/CAMError.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "nc/StockCheck.h"
#include "platform/Files.h"
#include "platform/LocPlural.h"
#include "tools/ToolEntry.h"
#include "threed/Machining3DWriter.h"

namespace qv {

std::string ExportCheck::refusals() const { return refusalLines(items, whole); }

namespace {

// "frez V 60° Ø6 mm", "frez płaski Ø3 mm"; "Ø3 mm" for a call that names no shape.
std::string cutterText(const ToolUse& call) {
    std::string shape;
    if (!call.profile.empty()) shape = ToolEntry::profileName(call.profile) + " ";
    if (call.profile == "VCutter" && call.angle) shape += ncNumber(*call.angle) + "° ";
    return shape + "Ø" + ncNumber(call.diameter) + " mm";
}

}  // namespace

std::vector<ToolClash> toolClashes(const std::vector<ToolUse>& calls) {
    std::map<std::int64_t, std::vector<const ToolUse*>> byNumber;
    for (const ToolUse& call : calls) byNumber[call.number].push_back(&call);
    std::vector<ToolClash> clashes;
    for (const auto& [number, of] : byNumber) {
        std::vector<ToolCutter> cutters;
        for (const ToolUse* call : of) cutters.push_back(cutterOf(*call));
        const std::optional<ToolConflict> conflict = ToolPlan::cutterConflict(cutters);
        if (!conflict) continue;
        const bool sizes = conflict->diameters.size() > 1;
        std::string users;
        for (const ToolUse* call : of)
            users += (users.empty() ? "" : ", ") + useLabel(*call) + ": " +
                     (sizes ? "Ø" + ncNumber(call->diameter) + " mm" : cutterText(*call));
        clashes.push_back({"Narzędzie T" + std::to_string(number) + " (" + users + ")",
                           sizes ? ToolPlan::toolClashMessage : toolShapeClashMessage});
    }
    return clashes;
}

std::vector<ToolUse> exportedToolUses(const Project& project) {
    std::vector<ToolUse> uses = projectToolUses(project);
    std::erase_if(uses, [](const ToolUse& use) { return !use.exported; });
    return uses;
}

ExportCheck checkExport(const Project& project, const CAMRunContext& context) {
    // Every refusal is kept, so one run names all that stands in the way; a program missing an operation
    // is never written.
    ExportCheck check;
    // A drawing in other units is refused whole: no item of it is cut as if it were in millimetres.
    if (std::optional<std::string> units = AdvancedCAM::unitsRefusal(project)) {
        check.whole.push_back({"Projekt", {}, {}, *units, "Projekt: " + *units});
        return check;
    }
    auto run = [&](ExportItem item, std::string (*message)(const std::string&, const std::string&), auto step) {
        try {
            if (!step(item)) return;
        } catch (const CAMError& error) {
            item.reason = error.message();
            item.refusal = message(error.message(), item.name);
        }
        check.items.push_back(std::move(item));
    };
    for (const Operation& operation : project.operations()) {
        // The strict Enabled flags of the operation and its part, then the program.
        run({operation.name(), operation, {}, {}, {}}, operationMessage, [&](ExportItem& item) {
            if (!operation.isEnabled() || (operation.part() && !enabledXML(operation.part()))) return false;
            item.program = AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(),
                                                 CAMDefaultPolicy::useDrawingCache, CAMOverlapPolicy::reject);
            return true;
        });
    }
    for (const VCarveJob& job : vcarveJobs(project)) {
        if (!job.enabled) continue;
        run({job.name, {}, {}, {}, {}, job.id}, vcarveJobMessage, [&](ExportItem& item) {
            item.program = VCarve::generate(vcarveOutlines(project, job), job.ids, job.settings, job.name, context);
            return true;
        });
    }
    std::vector<NCProgram> programs;
    std::vector<ToolUse> calls;
    std::vector<const ExportItem*> made;        // the items of the programs, in the order the file runs them
    std::vector<ToolPlan::ToolCall> sequence;  // their calls, in the same order
    // The use of a made item's program under its number (0 when it names none).
    auto useOf = [](const ExportItem& item) {
        const NCProgram& program = *item.program;
        return ToolUse{program.toolNumber.value_or(0), program.toolDiameter.value_or(0), program.toolProfile.value_or(""),
                       program.vAngle, item.name, true, false, 0, nullptr, item.job};
    };
    for (const ExportItem& item : check.items)
        if (item.program) {
            programs.push_back(*item.program);
            made.push_back(&item);
            sequence.push_back(ToolPlan::callOf(*item.program));
            if (item.program->toolNumber && item.program->toolDiameter) calls.push_back(useOf(item));
        }
    // A tool number with two cutters in the project is named with every program that calls it, so it can be
    // put right: the machine's tool of that number cannot be both.
    for (const ToolUse& use : exportedToolUses(project))
        if (use.threeD) calls.push_back(use);
    for (const ToolClash& clash : toolClashes(calls))
        check.whole.push_back({clash.name, {}, {}, std::string(clash.reason), clash.name + ": " + std::string(clash.reason)});
    // Tool 0 changes no tool: a program for it after another cutter's would be cut by that cutter.
    for (const size_t i : ToolPlan::keptCutterMismatches(sequence)) {
        const ExportItem& item = *made[i];
        const std::string reason =
            keptCutterRefusal(project, {useOf(item), useOf(*made[i - 1])}, [](double x) { return ncNumber(x); });
        check.whole.push_back({item.name, {}, {}, reason,
                               item.operation ? operationMessage(reason, item.name) : vcarveJobMessage(reason, item.name)});
    }
    if (!check.refusals().empty() || programs.empty()) return check;
    try {
        check.combined = ToolPlan::combine(programs, false);
    } catch (const CAMError& error) {
        check.whole.push_back({"Projekt", {}, {}, error.message(), error.message()});
    }
    return check;
}

ProjectExport exportProject(const Project& project, const CAMRunContext& context) {
    ExportCheck check = checkExport(project, context);
    if (const std::string refusals = check.refusals(); !refusals.empty()) throw CAMError(refusals);
    if (check.items.empty()) throw CAMError("Brak włączonych operacji.");
    // The check is not used again: its programs move into the result.
    std::vector<Operation> generated;  // the operations of the first programs, in the same order
    std::vector<NCProgram> programs;
    for (ExportItem& item : check.items)
        if (item.operation) {
            generated.push_back(*item.operation);
            programs.push_back(std::move(*item.program));
        }
    ProjectExport result;
    result.programs = check.items.size();
    result.combined = std::move(*check.combined);
    result.warnings = stockWarningLines(project, generated, programs);
    return result;
}

void refuseInputAsOutput(const std::filesystem::path& in, const std::filesystem::path& out, std::string_view refusal) {
    // Writing a mode's result over its input would destroy what the result came from.
    std::error_code ec;
    if (std::filesystem::exists(out, ec) && std::filesystem::equivalent(in, out, ec))
        throw CAMError(std::string(refusal) + out.string());
}

void refuseProjectAsOutput(const std::filesystem::path& in, const std::filesystem::path& out) {
    refuseInputAsOutput(in, out, "Plik G-code nie może zastąpić pliku projektu: ");
}

int runExportNc(const std::filesystem::path& in, const std::filesystem::path& out, const ToolSnapshot& tools,
                std::ostream& output, std::ostream& warnings) {
    refuseProjectAsOutput(in, out);
    const Project project = loadProjectFile(in);
    const ProjectExport result = exportProject(project, CAMRunContext::capture(tools));
    writeFileAtomically(out, result.combined.text);
    for (const std::string& warning : result.warnings) warnings << "UWAGA: " << oneLine(warning) << "\n";
    warnings << std::flush;
    output << "OK "
           << Loc::counted("{%@ program|%@ programy|%@ programów|%@ programu}, {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}, ok. ",
                           {std::to_string(result.programs), std::to_string(result.combined.moves.size())})
           << std::llround(Machining3D::minutes(result.combined.moves)) << " min\n"
           << std::flush;
    return 0;
}

}  // namespace qv
