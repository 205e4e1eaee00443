// The main-thread hand-off without an event loop.
#include "platform/headless/HeadlessMainThread.h"

#include <utility>

namespace qv {

// Producers append work under the mutex and wake any waiter; the draining thread takes one item at
// a time and runs it with the mutex released. The posted total only grows, while the queue length
// falls as drain() takes items.
void HeadlessMainThread::post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
        ++posted_;
    }
    arrived_.notify_all();
}

size_t HeadlessMainThread::drain() {
    size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return ran;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run unlocked, so the work may call post() itself without deadlocking; an empty function
        // is skipped yet still counted.
        if (work) work();
        ++ran;
    }
}

bool HeadlessMainThread::waitForQueued(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return queue_.size() >= count; });
}

size_t HeadlessMainThread::queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

size_t HeadlessMainThread::posted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

}  // namespace qv
