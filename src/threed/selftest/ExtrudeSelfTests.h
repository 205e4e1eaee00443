// The built-in self-tests of extrusion features and of islands.
#pragma once

#include <cstdint>

namespace qv {

// A plate outline with a through hole and a pocket on 6 mm stock: operation kinds, sides, depths and
// names, generated programs, re-targeting on feature and stock changes, no duplicate operation, the
// part height map, save and load, refusal of open contours, removal with and without the operation, a
// ring pocket and two outlines on one board. Returns the passed checks (13); throws CAMError
// "Wyciągnięcia: " + check on the first failure.
std::int64_t runExtrudeTests();

// Islands: the boundary rectangle, its pocket and the toolpath that spares the islands, the part height
// map, a change of height, save and load, removal, and an island without a part outline. Returns the
// passed checks (10); throws CAMError "Wyspy: " + check on the first failure.
std::int64_t runBossTests();

}  // namespace qv
