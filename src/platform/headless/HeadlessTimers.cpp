// Timers fired by their owner.
#include "platform/headless/HeadlessTimers.h"

#include <utility>

namespace qv {

// Keeps timers in a map under ids counting up from 1; the interval is stored but starts nothing.
Timers::ID HeadlessTimers::start(std::chrono::milliseconds interval, bool repeating, std::function<void()> work) {
    const ID id = next_++;
    timers_.emplace(id, Timer{interval, repeating, std::move(work)});
    return id;
}

void HeadlessTimers::stop(ID id) { timers_.erase(id); }

bool HeadlessTimers::fire(ID id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) return false;
    // A copy, because the erase below, or a stop() inside the work, destroys the stored function.
    std::function<void()> work = found->second.work;
    if (!found->second.repeating) timers_.erase(found);
    if (work) work();
    return true;
}

}  // namespace qv
