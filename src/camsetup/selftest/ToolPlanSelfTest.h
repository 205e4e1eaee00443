// The built-in self-test of tool plans.
#pragma once

#include <cstdint>

namespace qv {

// Conflicts and joined programs in automatic and manual plans; returns the passed checks (11).
std::int64_t runToolPlanTests();

}  // namespace qv
