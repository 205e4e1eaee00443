// Built-in self-test suites of the canvas camera and the drafting engine; each returns the number of
// checks passed and throws CAMError at the first failed check.
#pragma once

#include <cstdint>

namespace qv {

// Projection round trips, zoom anchors and limits, orbit limits and pivots, the named views: lines
// "PASS Camera " + name.
std::int64_t runCameraTests();

// Every drafting tool's clicks, refusals, typed sizes, ghost outlines and live sizes: lines
// "PASS Drafting " + name.
std::int64_t runDraftingTests();

// The drafting commands on a headless session: tool starts, typed sizes, committed figures and their
// undo names and selection, grid steps and the tangent radius: lines "PASS Draft typed " + name.
std::int64_t runDraftTypedTests();

}  // namespace qv
