// --run-script: a project script run from the command line.
#include "cli/ScriptMode.h"

#include <cmath>
#include <string>

#include "cam/AdvancedCAM.h"
#include "camsetup/VCarve.h"
#include "camsetup/VCarveJobs.h"
#include "cli/ExportMode.h"
#include "document/NamedErrors.h"
#include "document/NcNumber.h"
#include "document/Project.h"
#include "document/TextLines.h"
#include "platform/CAMError.h"
#include "platform/LocPlural.h"
#include "scripting/DesignScript.h"
#include "threed/Machining3DWriter.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {

namespace {

// To 0.01, halves away from zero.
std::string hundredths(double value) { return ncNumber(std::round(value * 100) / 100); }

}  // namespace

// Works in two phases split by the save. Up to it, a failure leaves through the return of 2 or
// through an exception. After it, each report line catches its own CAMError, so an operation, job
// or model that cannot be generated shows as "✗" with its message and the result is still 0.
int runScriptMode(const std::filesystem::path& script, const std::filesystem::path& out,
                  const std::optional<std::filesystem::path>& projectFile, const ToolSnapshot& tools,
                  ReliefCache& reliefs, const DesignScript::RunOptions& options, std::ostream& output,
                  std::ostream& errors) {
    // Compares out with the script alone, and comes first so that a refused call has neither read
    // the script nor loaded a project.
    refuseInputAsOutput(script, out, "Plik projektu nie może zastąpić skryptu: ");
    const std::string source = DesignScript::readScriptFile(script);
    Project project = projectFile ? loadProjectFile(*projectFile) : Project::blank();
    const ScriptRun run = DesignScript::run(source, script.string(), project, tools, reliefs, options);
    // The log goes out before the error is looked at, so a failing script still shows what it
    // logged. The flush puts it ahead of the message on the other stream.
    for (const std::string& line : run.log) output << line << '\n';
    output << std::flush;
    if (run.error) {
        errors << "BŁĄD: " << oneLine(*run.error) << '\n' << std::flush;
        return 2;
    }
    // Saved first: "OK" and the report follow only a project that is on disk.
    project.save(out);
    // The time is rounded to hundredths: 1.236 s becomes 123.6, then 124, and prints as 1.24.
    output << "OK " << hundredths(run.seconds) << " s — " << run.output.summary() << '\n';
    // One context, captured once, serves every operation and V-carve job below, so all their
    // report lines rest on the same tools.
    const CAMRunContext context = CAMRunContext::capture(tools);
    for (const Operation& operation : project.operations()) {
        // The label is written before the try, so either the result or the "✗" text completes the
        // same line.
        output << "  CAM " << oneLine(operation.name()) << ": ";
        try {
            const NCProgram program = AdvancedCAM::generate(project, operation, context, CAMStyleEnvironment(),
                                                            CAMDefaultPolicy::useDrawingCache, CAMOverlapPolicy::reject);
            // Minutes are rounded to the nearest whole one, so a program under half a minute
            // reports 0.
            output << Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(program.moves.size())}) << ", ok. " << std::llround(Machining3D::minutes(program.moves))
                   << " min\n";
        } catch (const CAMError& error) {
            output << "✗ " << oneLine(error.message()) << '\n';
        }
    }
    for (const VCarveJob& job : vcarveJobs(project)) {
        output << "  V-carving " << oneLine(job.name) << ": ";
        try {
            // The outlines are collected inside the try as well, so a job whose outlines fail gets
            // its "✗" line instead of ending the report.
            const NCProgram program = VCarve::generate(vcarveOutlines(project, job), job.ids, job.settings, job.name, context);
            output << Loc::counted("{%@ ruch|%@ ruchy|%@ ruchów|%@ ruchu}", {std::to_string(program.moves.size())}) << "\n";
        } catch (const CAMError& error) {
            output << "✗ " << oneLine(error.message()) << '\n';
        }
    }
    for (const ReliefModel& model : models3D(project)) {
        output << "  Powierzchnia " << oneLine(model.name) << ": ";
        try {
            // Reports the relief's grid size and its Z range, lowest first; no toolpath is
            // generated for a model here.
            const auto relief = reliefs.relief(model);
            output << relief->nx << "×" << relief->ny << ", Z " << hundredths(relief->lowest()) << "…"
                   << hundredths(relief->highest()) << " mm\n";
        } catch (const CAMError& error) {
            output << "✗ " << oneLine(error.message()) << '\n';
        }
    }
    output << std::flush;
    return 0;
}

}  // namespace qv
