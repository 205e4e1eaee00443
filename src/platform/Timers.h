// Timers that run work on the main thread after a delay, once or repeatedly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qv {

// Implemented for the desktop event loop (platform/qt) and headless (platform/headless).
class Timers {
public:
    using ID = std::uint64_t;
    virtual ~Timers() = default;
    // Runs the work on the main thread after the interval, and again every interval when repeating.
    // Never runs it inside the call. Returns an id for stop().
    virtual ID start(std::chrono::milliseconds interval, bool repeating, std::function<void()> work) = 0;
    // Stops the timer; unknown or stopped ids are ignored.
    virtual void stop(ID id) = 0;
};

}  // namespace qv
