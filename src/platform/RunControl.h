// The control of one long computation: its cancellation token, where its progress goes and how many
// threads it may use.
#pragma once

#include <functional>
#include <string_view>

#include "platform/CAMCancellation.h"

namespace qv {

// Captured on the calling thread and read by the worker; the token and the progress callback must
// outlive the run. The callback is called on the worker's threads.
struct RunControl {
    const CAMCancellation* cancellation = nullptr;  // none: the run cannot be cancelled
    std::function<void(double fraction, std::string_view text)> progress;  // none: progress is not reported
    unsigned threads = 0;  // most threads the run may use at once; 0: every usable core

    // Throws CAMError "Obliczenia zostały anulowane." once the token is cancelled.
    void check() const {
        if (cancellation) cancellation->check();
    }
    bool isCancelled() const { return cancellation && cancellation->isCancelled(); }
    // fraction from 0 to 1.
    void report(double fraction, std::string_view text) const {
        if (progress) progress(fraction, text);
    }
    // The thread limit of the run: threads, or every usable core.
    unsigned threadLimit() const;

    // A run that cannot be cancelled, reports no progress and uses at most `threads` threads at once.
    static RunControl limitedTo(unsigned threads) {
        RunControl run;
        run.threads = threads;
        return run;
    }
};

}  // namespace qv
