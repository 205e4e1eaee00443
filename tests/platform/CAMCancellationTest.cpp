// The cancellation token: once cancelled, from any thread, every check throws.
#include "platform/CAMCancellation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/CAMError.h"

namespace qv {
namespace {

// One test checks the token's state and message on a single thread, the other that a looping
// worker is stopped by a cancel made elsewhere.
TEST(CAMCancellation, ThrowsOnceCancelled) {
    CAMCancellation token;
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.check());
    token.cancel();
    // Cancelling twice must be harmless.
    token.cancel();
    EXPECT_TRUE(token.isCancelled());
    try {
        token.check();
        FAIL() << "no error";
    } catch (const CAMError& e) {
        EXPECT_STREQ(e.what(), "Obliczenia zostały anulowane.");
    }
}

TEST(CAMCancellation, WorkerSeesCancelFromAnotherThread) {
    CAMCancellation token;
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;
    std::thread worker([&] {
        try {
            for (;;) {
                // Set inside the loop, so the cancel comes only once the worker is running.
                started = true;
                token.check();
            }
        } catch (const CAMError&) {
            stopped = true;
        }
    });
    while (!started) std::this_thread::yield();
    token.cancel();
    // Joining first makes the worker's last store visible. If check() never threw, the test would
    // hang here.
    worker.join();
    EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace qv
