// --run-script: runs a project script on a project file or a blank project and saves the result,
// reporting what each operation, V-carve job and 3D model of it would give.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "scripting/DesignScript.h"
#include "tools/ToolLibrary.h"

namespace qv {

class ReliefCache;

// Reads the script (size and UTF-8 checked) and the project (or takes a blank one), runs the script
// with the tools, the relief cache and the options, prints its log, then on success saves the project to
// out and only then prints the "OK" line and one report line per operation, V-carve job and 3D model
// (generated with the same tools and cache), and returns 0. A script error is written as "BŁĄD: " +
// message to errors and gives 2, with nothing saved. An out that is the script file itself is refused
// before anything runs. Other failures throw CAMError, a failed save (a project that could not be opened
// again included) before "OK".
int runScriptMode(const std::filesystem::path& script, const std::filesystem::path& out,
                  const std::optional<std::filesystem::path>& project, const ToolSnapshot& tools,
                  ReliefCache& reliefs, const DesignScript::RunOptions& options, std::ostream& output,
                  std::ostream& errors);

}  // namespace qv
