// One process-wide budget of worker threads shared by every parallel loop.
#include "platform/ThreadBudget.h"

#include <algorithm>
#include <atomic>

#include "platform/Cores.h"

namespace qv {

namespace {

// Threads that may still be started beyond the callers' own: the usable cores less the callers' one.
std::atomic<int>& spare() {
    static std::atomic<int> left{static_cast<int>(usableCores()) - 1};
    return left;
}

}  // namespace

ThreadLease::ThreadLease(unsigned wanted) {
    if (wanted < 2) return;
    const int ask = static_cast<int>(std::min(wanted - 1, 4096u));
    int left = spare().load();
    int take = 0;
    do {
        take = std::clamp(left, 0, ask);
    } while (take > 0 && !spare().compare_exchange_weak(left, left - take));
    extra_ = static_cast<unsigned>(take);
}

ThreadLease::~ThreadLease() {
    if (extra_ > 0) spare().fetch_add(static_cast<int>(extra_));
}

}  // namespace qv
