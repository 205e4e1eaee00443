// The run of a project script in a child process of the program, which is stopped at the limits in any
// state: the parent's side (the child's is DesignScript::serveChild).
#pragma once

#include <optional>
#include <string>

#include "scripting/DesignScript.h"

namespace qv::DesignScript {

// run() with options.program set. The project takes the child's edited project only when the child ran
// the script to its end or to the script's own error; a child stopped at the time limit or the memory
// bound, or one that failed, leaves it as it was. onLog gets the printed lines once the child has ended.
ScriptRun runInChild(const std::string& source, const std::optional<std::string>& path, Project& project,
                     const ToolSnapshot& tools, const RunOptions& options);

}  // namespace qv::DesignScript
