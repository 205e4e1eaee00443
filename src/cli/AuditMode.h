// --audit-cam: which enabled operations of a project can be machined, without touching the file.
#pragma once

#include <filesystem>
#include <ostream>

#include "tools/ToolLibrary.h"

namespace qv {

// Loads the project, takes it as millimetres (in memory only), prints the audit header and one
// "OK | name | N ruchów" or "BLOKADA | name | reason" line per enabled operation in document order,
// generated with the tools; after an OK line, "UWAGA | name | warning" for a stock box of its part that
// holds no material and for its rapids through the part's stock (stockWarnings). Returns 0; a file that
// cannot be loaded throws CAMError naming the file. Never writes the file.
int runAuditCam(const std::filesystem::path& file, const ToolSnapshot& tools, std::ostream& out);

}  // namespace qv
