// Built-in self-test suites of the sketch edits; each returns the number of checks passed and throws
// CAMError at the first failed check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// Affine, copy, move, reference and removal edits and their refusals: 17 checks, 8 more with the sample
// project. Lines "PASS Editing " + name.
std::int64_t runEditingTests(const std::optional<std::filesystem::path>& fixtureURL);

// Moving single polyline points by handles and typed values: 24 checks, 4 more with the sample project.
// Lines "PASS VertexEditing " + name.
std::int64_t runVertexEditingTests(const std::optional<std::filesystem::path>& fixtureURL);

// Typed shape dimensions and typed measured distances: 12 checks, lines "PASS Wymiary " + name.
std::int64_t runShapeGeometryTests();

// Scaling a rectangle and a circle together about the centre of their bounds: 3 checks, lines
// "PASS Skalowanie kompletu " + name.
std::int64_t runScaleSetTests();

}  // namespace qv
