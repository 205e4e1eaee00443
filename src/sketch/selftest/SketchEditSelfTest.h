// The built-in self-test of trim, extend, join and mirror.
#pragma once

#include <cstdint>

namespace qv {

// Sixteen checks on drawings built in blank projects, label "SketchEdit"; returns the passed count and
// throws CAMError "SketchEdit: " + check at the first failure (an error of an edit ends it too).
std::int64_t runSketchEditTests();

}  // namespace qv
