// Reporting of broken invariants.
#include "platform/CAMError.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

void invariantFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Invariant failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

}  // namespace qv
