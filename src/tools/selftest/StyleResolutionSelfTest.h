// The built-in checks of parameter resolution and style libraries run by the self-test mode.
#pragma once

#include <cstdint>

namespace qv {

// Builds a project and a sample style library in memory and runs the 25 checks in order; returns the
// number passed and prints nothing. The first failed check throws CAMError "Style test failed: " +
// label, a refusal that did not happen "Style test unexpectedly accepted: " + label.
std::int64_t runStyleResolutionTests();

}  // namespace qv
