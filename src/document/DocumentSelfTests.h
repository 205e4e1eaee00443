// Built-in self-test suites of the document model; each returns the number of checks passed and throws
// CAMError at the first failed check.
#pragma once

#include <cstdint>

namespace qv {

// Copying and reordering operations: 28 checks, label "OperationEditing".
std::int64_t runOperationEditingTests();

}  // namespace qv
