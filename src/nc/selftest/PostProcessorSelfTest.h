// The built-in self-test of the post-processor.
#pragma once

#include <cstdint>

#include "cam/NCProgram.h"

namespace qv {

// The nine post-processor checks on the combined program of the suite's fixture: a 40 × 30 mm rectangle
// profiled outside 4 mm deep with tool 1 (3 mm), and a canned-cycle drill of a 4 mm circle at (20, 15)
// with tool 2 (2 mm) and a 1.5 s dwell, joined by ToolPlan::combine without manual changes. Converts it
// for GRBL, LinuxCNC, Mach3 in milliseconds, inches and one file per tool, and checks it against a small
// machine. Returns the passed checks (9); throws CAMError "Postprocesor: " + check on the first failure.
std::int64_t runPostProcessorChecks(const NCProgram& combined);

// Builds that fixture in a blank project (createOperation, Mach3::generate, ToolPlan::combine) and runs
// the nine checks on it. Any error while building the fixture ends the suite with that error.
std::int64_t runPostProcessorTests();

}  // namespace qv
