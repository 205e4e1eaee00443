// --export-nc: every enabled 2D operation and V-carve job of a project as one internal program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cam/NCProgram.h"
#include "tools/CAMRunContext.h"

namespace qv {

class Project;

// The joined program of a project, how many programs went into it and what the stock of the operations'
// parts says about their programs (stockWarningLines).
struct ProjectExport {
    NCProgram combined;
    size_t programs = 0;
    std::vector<std::string> warnings;
};

// Generates in the run context, in document order, every operation whose Enabled flag and part flag are
// on (default style environment, drawing cache, overlaps refused), then every enabled V-carve job in
// stored order, and joins them with ToolPlan::combine without manual tool changes. Throws CAMError: the
// first refusal of an operation (an unreadable Enabled flag or its generation) as "Operacja <name>: " +
// message and of a job as "Zadanie V-carvingu <name>: " + message, unless the message names it already
// (NamedErrors.h); a combination error unchanged; "Brak włączonych operacji." when nothing is enabled.
ProjectExport exportProject(const Project& project, const CAMRunContext& context);

// Throws CAMError refusal + out when out exists and is the input file in (any spelling or link).
void refuseInputAsOutput(const std::filesystem::path& in, const std::filesystem::path& out, std::string_view refusal);
// The same with "Plik G-code nie może zastąpić pliku projektu: ".
void refuseProjectAsOutput(const std::filesystem::path& in, const std::filesystem::path& out);

// Loads the project `in` (a refusal names the file), exports it with the tools and writes the program
// text atomically to `out`, then writes "UWAGA: " + each export warning to `warnings` and prints
// "OK <programs> programów, <moves> ruchów, ok. <minutes> min". Refuses an `out` that is the project
// file itself (any spelling or link) before anything is written; on any error nothing is written.
// Returns 0; errors are thrown as CAMError.
int runExportNc(const std::filesystem::path& in, const std::filesystem::path& out, const ToolSnapshot& tools,
                std::ostream& output, std::ostream& warnings);

}  // namespace qv
