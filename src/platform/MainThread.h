// The hand-off of work to the program's main thread: results computed on workers come back through it.
#pragma once

#include <functional>

namespace qv {

// Implemented once for the GUI event loop and once headless (platform/headless/HeadlessMainThread.h).
class MainThread {
public:
    virtual ~MainThread() = default;
    // Queues work to run later on the main thread, in the order posted. Safe from any thread; never runs
    // the work inside the call.
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace qv
