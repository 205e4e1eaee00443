// Built-in self-test suites of the part generators and the slot-together parts; each returns the number
// of checks passed and throws CAMError at the first failed check.
#pragma once

#include <cstdint>

namespace qv {

// Box, gear, plate, grid and honeycomb geometry, and a box and a gear through the CAM path: 14 checks,
// lines "PASS Generatory " + name.
std::int64_t runGeneratorTests();

// Slot-together geometry, piece placement, ring text, records and the editor registry: 36 checks,
// lines "PASS Składanka " + name.
std::int64_t runSlotTogetherTests();

}  // namespace qv
