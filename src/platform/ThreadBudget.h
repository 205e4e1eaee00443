// One process-wide budget of worker threads shared by every parallel loop, so that runs going on at once
// (a CAM run and a stock preview) together never keep more threads busy than there are usable cores.
#pragma once

namespace qv {

// Takes up to `wanted` threads from the budget for its lifetime: the calling thread always counts as one
// (so work always goes on), the others only while the budget has them. Safe from any thread.
class ThreadLease {
public:
    explicit ThreadLease(unsigned wanted);
    ~ThreadLease();
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    // How many threads this lease may run at once, at least 1.
    unsigned count() const { return 1 + extra_; }

private:
    unsigned extra_ = 0;  // threads taken from the budget beyond the calling one
};

}  // namespace qv
