// --audit-cam: what --export-nc and --export-3d will do with a project, without touching the file.
#pragma once

#include <filesystem>
#include <ostream>

#include "tools/CAMRunContext.h"
#include "tools/ToolLibrary.h"

namespace qv {

class Project;
class ReliefCache;

// Loads the project, takes it as millimetres (in memory only) and prints the audit header, then
// "BLOKADA | Projekt | reason" when the drawing is in other units (the export refuses it), then every
// check of the export (checkExport, with the tools): one "OK | name | N ruchów" or "BLOKADA | name |
// reason" line per enabled operation in document order and per enabled V-carve job in stored order, after
// an operation's OK line "UWAGA | name | warning" for a stock box of its part that holds no material and
// for its rapids through the part's stock (stockWarnings), and a BLOKADA line for each refusal of the
// whole (a tool number with two cutters in the project, the joining); then the checks of the 3D export
// (checkExport3D, grids from reliefs): one line per model comment that does not read and per model, and its
// refusals of the whole, each printed unless the 2D export's printed the same line.
// So a report without a BLOKADA line means that each export with something to write writes it. Returns
// 0; a file that cannot be loaded throws CAMError naming the file. Never writes the file.
int runAuditCam(const std::filesystem::path& file, const ToolSnapshot& tools, ReliefCache& reliefs, std::ostream& out);

// The audit of a loaded project as runAuditCam prints it, in the run context; the project is taken as
// millimetres.
void auditProject(Project& project, const CAMRunContext& context, ReliefCache& reliefs, std::ostream& out);

}  // namespace qv
