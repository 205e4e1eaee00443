// The cooperative cancellation token of one CAM computation.
#pragma once

#include <mutex>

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
    mutable std::mutex lock_;  // guards cancelled_ for each single read or write
    bool cancelled_ = false;
};

}  // namespace qv
