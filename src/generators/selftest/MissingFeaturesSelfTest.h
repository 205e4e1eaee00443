// The built-in self-test of pocket entries and fills, special profiles, holes, V cutters, corner feeds,
// nesting by shape, inch conversion and the feeds calculator.
#pragma once

#include <cstdint>

namespace qv {

// Eighteen checks, label "Nowe funkcje"; returns the passed count and throws CAMError "Nowe funkcje: " +
// check at the first failure (an error of an operation it calls ends it too).
std::int64_t runMissingFeaturesTests();

}  // namespace qv
