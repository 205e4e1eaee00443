// The built-in self-test of the holding tabs of a newly created profile and their switch.
#pragma once

#include <cstdint>

namespace qv {

// Six checks, label "Mostki w nowym profilu"; returns the passed count and throws CAMError
// "Mostki w nowym profilu: " + check at the first failure.
std::int64_t runProfileTabsFormTests();

}  // namespace qv
