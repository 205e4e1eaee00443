// Helpers of the script tests: runs with the sample tools and a short time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/Project.h"
#include "scripting/DesignScript.h"
#include "threed/ReliefCache.h"
#include "tools/selftest/SampleTools.h"
#include "TestSupport.h"

namespace qv::test {

// A script's time limit in tests that do not test the limit: the work deadline, long enough for a loaded
// machine under a sanitizer.
inline constexpr double scriptWorkLimit = workDeadlineMs / 1000.0;

// Runs the script with the sample tool library, a relief cache of its own and the given time limit
// (seconds).
inline ScriptRun runScript(const std::string& source, Project& project, double timeLimit = scriptWorkLimit) {
    ReliefCache reliefs;
    DesignScript::RunOptions options;
    options.timeLimit = timeLimit;
    return DesignScript::run(source, std::nullopt, project, sampleTools(), reliefs, options);
}

#ifdef QUORVANE_EXECUTABLE
// As runScript, in a child process of the built program, with the memory bound (bytes).
inline ScriptRun runScriptInChild(const std::string& source, Project& project, double timeLimit = scriptWorkLimit,
                                  std::uint64_t memoryLimit = 2'000'000'000) {
    ReliefCache reliefs;
    DesignScript::RunOptions options;
    options.timeLimit = timeLimit;
    options.memoryLimit = memoryLimit;
    options.program = QUORVANE_EXECUTABLE;
    return DesignScript::run(source, std::nullopt, project, sampleTools(), reliefs, options);
}
#endif

// The first log line of the script run on a blank project; the error when it failed.
inline std::string printed(const std::string& source) {
    Project project = Project::blank();
    const ScriptRun run = runScript(source, project);
    if (run.error) return "ERROR " + *run.error;
    return run.log.empty() ? "" : run.log.front();
}

}  // namespace qv::test
