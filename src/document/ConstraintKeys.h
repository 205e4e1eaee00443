// Sketch constraint keys: the seven kinds and the renumbering of constraint and dimension keys when a
// sketch edit inserts or removes vertices of a contour.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qv {

// The constraint kinds: "ch", "cv", "cpar", "cperp", "ceq", "ctan", "cfix".
const std::set<std::string, std::less<>>& constraintNames();

// Whether the first non-empty ":"-piece of the key is a constraint kind ("cfix" alone is one).
bool isConstraintKey(std::string_view key);

// The key after vertices were inserted (shift > 0) or removed (shift < 0) at vertex `index` of its
// contour. Keys that name a vertex ("cfix", "angle") lose a number equal to index (none is returned:
// that vertex was replaced) and shift larger ones; all other kinds name segments and shift every number
// from index on. Keys with fewer than two pieces or a piece that is not a decimal integer, and keys
// whose shifted number would overflow, come back unchanged. Empty pieces are dropped from the result.
std::optional<std::string> remapSketchKey(std::string_view key, long long index, long long shift);

}  // namespace qv
