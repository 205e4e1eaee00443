// The cooperative cancellation token of one CAM computation.
#include "platform/CAMCancellation.h"

#include "platform/CAMError.h"

namespace qv {

void CAMCancellation::cancel() {
    std::lock_guard guard(lock_);
    cancelled_ = true;
}

bool CAMCancellation::isCancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void CAMCancellation::check() const {
    if (isCancelled()) throw CAMError("Obliczenia zostały anulowane.");
}

}  // namespace qv
