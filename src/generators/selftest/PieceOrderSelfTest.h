// The built-in self-test of the cutting order of replicated pieces.
#pragma once

#include <cstdint>

namespace qv {

// Four checks, label "Kolejność sztuk": after replication every operation finishes one piece before the
// next; returns the passed count and throws CAMError "Kolejność sztuk: " + check at the first failure.
std::int64_t runPieceOrderTests();

}  // namespace qv
