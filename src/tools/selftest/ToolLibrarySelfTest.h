// The built-in self-test of the tool library and of library tools in operations.
#pragma once

#include <cstdint>

namespace qv {

// The sample tools, saving and loading a library file in a fresh temporary folder, a library tool
// written into an operation and its G-code, the mismatch report and the CamBam tool reader; returns the
// passed checks (9); throws CAMError "ToolLib: " + check on the first failure.
std::int64_t runToolLibraryTests();

}  // namespace qv
