// The built-in self-test of holding tabs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// Automatic placement, mapping onto a tool ring, lifted passes, square steps and refusals on a 60 × 40
// rectangle profiled outside with a 3 mm cutter (13 checks); with a sample project, also its saved tabs
// on shapes "540" and "541" (18 checks). Prints "PASS HoldingTabs " + name per check and returns the
// count; the first failed check throws CAMError "TEST FAIL HoldingTabs: " + name.
std::int64_t runHoldingTabsTests(const std::optional<std::filesystem::path>& fixtureURL);

}  // namespace qv
