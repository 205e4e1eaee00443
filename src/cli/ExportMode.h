// --export-nc: every enabled 2D operation and V-carve job of a project as one internal program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>

#include "cam/NCProgram.h"

namespace qv {

class Project;

// The joined program of a project and how many programs went into it.
struct ProjectExport {
    NCProgram combined;
    size_t programs = 0;
};

// Generates, in document order, every operation whose Enabled flag and part flag are on (default style
// environment, drawing cache, overlaps refused), then every enabled V-carve job in stored order, and
// joins them with ToolPlan::combine without manual tool changes. Throws CAMError: "Operacja <name>: "
// + the flag's error for an Enabled flag that cannot be read, the first generation or combination
// error unchanged, and "Brak włączonych operacji." when nothing is enabled.
ProjectExport exportProject(const Project& project);

// Loads the project `in`, exports it and writes the program text atomically to `out`, then prints
// "OK <programs> programów, <moves> ruchów, ok. <minutes> min". Refuses an `out` that is the project
// file itself (any spelling or link) before anything is written; on any error nothing is written.
// Returns 0; errors are thrown as CAMError.
int runExportNc(const std::filesystem::path& in, const std::filesystem::path& out, std::ostream& output);

}  // namespace qv
