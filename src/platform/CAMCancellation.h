// The cooperative cancellation token of one CAM computation.
#pragma once

#include <atomic>

namespace qv {

// Set by the user interface, polled by the worker. Starts not cancelled and, once cancelled, stays so;
// every computation gets a fresh token. All members are safe from any thread.
class CAMCancellation {
public:
    CAMCancellation() = default;
    CAMCancellation(const CAMCancellation&) = delete;
    CAMCancellation& operator=(const CAMCancellation&) = delete;

    // Idempotent.
    void cancel();
    bool isCancelled() const;
    // Throws CAMError "Obliczenia zostały anulowane." once the token is cancelled.
    void check() const;

private:
    // Only ever goes from false to true; sequentially consistent, so whatever a thread did before cancelling
    // is seen by the worker that sees the token cancelled (as the former lock gave).
    std::atomic<bool> cancelled_{false};
};

}  // namespace qv
