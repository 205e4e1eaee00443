// Built-in self-test suites of the 2D toolpath generator; each returns the number of checks passed and
// throws CAMError at the first failed check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// Pocket islands, safe rapid links, lifts, concave and arc profiles, holding-tab ramps and refusals
// (11 checks, label "AdvancedCAM", failures "AdvancedCAM test failed: " + name). With a sample project,
// also three checks per enabled operation with sources (four for an ambiguous pocket) and five checks
// over the whole project, between checks 6 and 7.
std::int64_t runAdvancedCAMTests(const std::optional<std::filesystem::path>& fixtureURL);

// Finishing passes and allowances, tabs under finishing and cut-width passes, dogbones, header notes and
// the settings after a CamBam round trip (17 checks, label "CAMFinish", failures "CAMFinish: " + name).
std::int64_t runCAMFinishTests();

// Arc fitting, spiral ramps, tangent lead-ins, cut width and leads after a CamBam round trip (10 checks
// plus one per G2/G3 arc of the circle and hexagon profiles; label "CAMLead", failures "CAMLead: " + name).
std::int64_t runCAMLeadTests();

// Canned-cycle drilling, engraving of open, closed and curved lines, and centre-distance dimensions
// between two objects, with the CamBam round trip (22 checks, label "CAMOps", failures "CAMOps: " + name).
std::int64_t runCAMOperationsTests();

}  // namespace qv
