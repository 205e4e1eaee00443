// --export-nc: every enabled 2D operation and V-carve job of a project as one internal program.
#include "camsetup/VCarveJobs.h"
#include "cli/ExportMode.h"

#include <cmath>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "cam/AdvancedCAM.h"
#include "camsetup/ToolPlan.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJob.h"
#include "document/NamedErrors.h"
#include "platform/CAMError.h"
#include "document/Operation.h"
#include "document/Project.h"
#include "nc/StockCheck.h"
#include "platform/Files.h"
#include "platform/LocPlural.h"
#include "threed/Machining3DWriter.h"

namespace qv {

namespace {

// Runs one operation's or job's step; a refusal is thrown again naming it (the `message` function).
template <typename Step>
auto naming(const std::string& name, std::string (*message)(const std::string&, const std::string&), Step step)
    -> decltype(step()) {
    try {
        return step();
    } catch (const CAMError& error) {
        throw CAMError(message(error.message(), name));
    }
}

}  // namespace

ProjectExport exportProject(const Project& project, const CAMRunContext& context) {
    // Every refusal is collected, so one run names all that stands in the way; a program missing an
    // operation is never written.
    std::vector<NCProgram> programs;
    std::vector<Operation> generated;  // the operations of the first programs, in the same order
    std::string refusals;
    auto collect = [&](auto step) {
        try {
            step();
        } catch (const CAMError& error) {
            refusals += (refusals.empty() ? "" : "\n") + error.message();
        }
    };
    for (const Operation& operation : project.operations()) {
        // The strict Enabled flags of the operation and its part, then the program.
        collect([&] {
            naming(operation.name(), operationMessage, [&] {
                if (!operation.isEnabled() || (operation.part() && !enabledXML(operation.part()))) return;
                programs.push_back(AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(),
                                                         CAMDefaultPolicy::useDrawingCache, CAMOverlapPolicy::reject));
                generated.push_back(operation);
            });
        });
    }
    for (const VCarveJob& job : vcarveJobs(project)) {
        if (!job.enabled) continue;
        collect([&] {
            naming(job.name, vcarveJobMessage, [&] {
                programs.push_back(VCarve::generate(vcarveOutlines(project, job), job.settings, job.name, context));
            });
        });
    }
    if (!refusals.empty()) throw CAMError(refusals);
    if (programs.empty()) throw CAMError("Brak włączonych operacji.");
    ProjectExport result;
    result.programs = programs.size();
    result.combined = ToolPlan::combine(programs, false);
    result.warnings = stockWarningLines(project, generated, std::span<const NCProgram>(programs).first(generated.size()));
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
    for (const std::string& warning : result.warnings) warnings << "UWAGA: " << warning << "\n";
    warnings << std::flush;
    output << "OK "
           << Loc::counted("{%@ program|%@ programy|%@ programów|%@ programu}, {%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}, ok. ",
                           {std::to_string(result.programs), std::to_string(result.combined.moves.size())})
           << std::llround(Machining3D::minutes(result.combined.moves)) << " min\n"
           << std::flush;
    return 0;
}

}  // namespace qv
