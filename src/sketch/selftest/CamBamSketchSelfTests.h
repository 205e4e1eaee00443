// Self-test suites of the sketch tools on CamBam's own objects: arcs, splines, regions and points, and
// a real CamBam dial drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// CamBam arcs, splines and regions drawn, joined, trimmed and machined: 9 checks, label "CamBamArc".
std::int64_t runCamBamArcSplineTests();

// The dial drawing "Dial-QVX-19mm-kopia.cb" in the folder: every object editable, a rectangle trimmed at
// two circles, saved and reloaded: 4 checks, label "DialQVX". Returns 0 without a folder or a readable
// file.
std::int64_t runDialQVXTests(const std::optional<std::filesystem::path>& fixtureDir);

}  // namespace qv
