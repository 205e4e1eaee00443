// Fresh memory backed on helper threads while the thread that will fill it is still busy elsewhere.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

// A fresh process meets each new page it writes with a page fault in which the kernel clears the page;
// on some machines that costs more than filling the page. A warmer asks the kernel to back address
// ranges (each page as if written, its contents unchanged) on helper threads, in the order the ranges
// were added and 2 MiB at a time, so that a later write finds the page in place. Only a hint: a range
// that is freed, reused or never mapped meanwhile is harmless, and nothing is written into it.
class PageWarmer {
public:
    // Up to `helpers` threads (none: the warmer does nothing).
    explicit PageWarmer(unsigned helpers);
    // Stops the helpers; ranges they have not reached stay as they were.
    ~PageWarmer();
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // Queues [begin, begin + bytes) behind the ranges added before.
    void add(const void* begin, std::size_t bytes);

    // Whether this system can back pages without writing them (otherwise add does nothing).
    static bool supported();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::uintptr_t, std::uintptr_t>> ranges_;  // [begin, end), front first
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace qv
