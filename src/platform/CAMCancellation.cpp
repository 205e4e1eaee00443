// The cooperative cancellation token of one CAM computation.
#include "platform/CAMCancellation.h"

#include "platform/CAMError.h"

namespace qv {

void CAMCancellation::cancel() { cancelled_.store(true); }

bool CAMCancellation::isCancelled() const { return cancelled_.load(); }

void CAMCancellation::check() const {
    if (isCancelled()) throw CAMError("Obliczenia zostały anulowane.");
}

}  // namespace qv
