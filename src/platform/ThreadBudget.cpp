// One process-wide budget of worker threads shared by every parallel loop.
#include "platform/ThreadBudget.h"

#include <algorithm>
#include <atomic>

#include "platform/Cores.h"
#include "platform/RunControl.h"

namespace qv {

namespace {

struct Budget {
    const unsigned cores = usableCores();
    std::atomic<unsigned> leased{0};  // threads of the live leases
    std::atomic<unsigned> peak{0};    // the most leased at once since the peak was last taken
};

Budget& budget() {
    static Budget shared;
    return shared;
}

// Leases the calling thread holds: a section run inside another on the same thread is already counted.
thread_local unsigned heldHere = 0;

void raisePeak(Budget& b, unsigned value) {
    unsigned seen = b.peak.load();
    while (value > seen && !b.peak.compare_exchange_weak(seen, value)) {
    }
}

}  // namespace

ThreadLease::ThreadLease(unsigned wanted) {
    Budget& b = budget();
    const unsigned caller = heldHere > 0 ? 0 : 1;  // the calling thread, unless an outer lease counts it
    const unsigned others = std::clamp(wanted, 1u, b.cores) - 1;
    unsigned now = b.leased.load();
    unsigned extra = 0;
    do {
        const unsigned idle = now < b.cores ? b.cores - now : 0;
        extra = std::min(others, idle > caller ? idle - caller : 0);
    } while (!b.leased.compare_exchange_weak(now, now + caller + extra));
    count_ = 1 + extra;
    taken_ = caller + extra;
    ++heldHere;
    raisePeak(b, now + taken_);
}

ThreadLease::~ThreadLease() {
    --heldHere;
    budget().leased.fetch_sub(taken_);
}

ThreadLease lease(const RunControl& run, std::size_t wanted) {
    return ThreadLease(static_cast<unsigned>(std::min<std::size_t>(wanted, run.threadLimit())));
}

namespace ThreadBudget {

unsigned leased() { return budget().leased.load(); }

unsigned takePeak() {
    Budget& b = budget();
    const unsigned peak = b.peak.exchange(0);
    // A lease taken after the exchange raises the new peak itself; one taken before is counted here.
    raisePeak(b, b.leased.load());
    return peak;
}

}  // namespace ThreadBudget

}  // namespace qv
