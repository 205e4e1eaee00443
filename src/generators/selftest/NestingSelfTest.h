// The built-in self-test of the sheet grid and replication with machining.
#pragma once

#include <cstdint>

namespace qv {

// Ten checks, label "Nesting"; returns the passed count and throws CAMError "Nesting: " + check at the
// first failure (an error of a fixture step ends it too).
std::int64_t runNestingTests();

}  // namespace qv
