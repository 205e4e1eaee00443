// The built-in self-test of saved V-carve jobs.
#pragma once

#include <cstdint>

namespace qv {

// Saved V-carve jobs on the outlines of the letters "AB": kept through save and load, regenerated the
// same, edited in place, numbered, removed, the include-in-export flag, joined with an ordinary operation
// into one program, and invalid settings refused. Returns the passed checks (8); throws CAMError
// "V-carve job: " + check on the first failure.
std::int64_t runVCarveJobTests();

}  // namespace qv
