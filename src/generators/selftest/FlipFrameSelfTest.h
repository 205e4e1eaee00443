// The built-in self-test of the flip frame for double-sided machining.
#pragma once

#include <cstdint>

namespace qv {

// Eight checks, label "Ramka dwustronna"; returns the passed count and throws CAMError
// "Ramka dwustronna: " + check at the first failure (an error of an operation under test ends it too).
std::int64_t runFlipFrameTests();

}  // namespace qv
