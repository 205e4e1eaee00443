// Built-in self-test suite of dragging operations and objects in the project tree; returns the number of
// checks passed and throws CAMError at the first failed check.
#pragma once

#include <cstdint>

namespace qv {

// Operation order within and across parts, objects onto layers, refused drops, undo in one step:
// lines "PASS TreeMove " + name.
std::int64_t runTreeMoveTests();

}  // namespace qv
