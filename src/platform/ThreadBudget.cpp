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

void raisePeak(Budget& b, unsigned value) {
    unsigned seen = b.peak.load();
    while (value > seen && !b.peak.compare_exchange_weak(seen, value)) {
    }
}

}  // namespace

ThreadLease::ThreadLease(unsigned wanted) {
    Budget& b = budget();
    const unsigned ask = std::clamp(wanted, 1u, b.cores);
    unsigned now = b.leased.load();
    unsigned take = 1;
    do {
        const unsigned idle = now < b.cores ? b.cores - now : 0;
        take = std::max(1u, std::min(ask, idle));
    } while (!b.leased.compare_exchange_weak(now, now + take));
    count_ = take;
    raisePeak(b, now + take);
}

ThreadLease::~ThreadLease() { budget().leased.fetch_sub(count_); }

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
