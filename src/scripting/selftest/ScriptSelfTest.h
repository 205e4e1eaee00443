// The built-in self-test of project scripts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qv {

// The file name of the sample project, in the fixture folder, that examples with "vorel" in their name
// run on.
inline constexpr const char* scriptSampleProject = "Projekt-przykladowy.cb";

// Small scripts on blank projects: shapes and their geometry, the script layer, ids stable across
// re-runs, extrusions, operations, V-carving, a surface with its machining settings, storage across
// save and load, the contour helpers and the wording of errors (18 checks); with a fixture folder also
// every example script of its "Skrypty" subfolder (one check each). Prints "PASS Skrypty " + label per
// check; throws CAMError "Skrypty: " + label on the first failure.
std::int64_t runScriptTests(const std::optional<std::filesystem::path>& fixtureDir);

}  // namespace qv
