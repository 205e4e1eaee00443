// One process-wide budget of worker threads shared by every parallel loop, so that loops going on at once
// (a CAM run and a stock preview) start threads besides their callers only while the usable cores are not
// all in use.
#pragma once

#include <cstddef>

namespace qv {

struct RunControl;

// Threads taken from the budget for the lease's lifetime, the calling thread included. The calling thread
// always counts as one, so work always goes on even when other leases hold every core (a lease never
// waits); threads beyond it are taken only while the leased threads of all leases stay within the usable
// cores. So leases together exceed the cores by at most the callers that came while every core was
// leased. A lease taken on a thread that already holds one (a section inside a section) does not count
// that thread again. Safe from any thread; a lease ends on the thread that took it. Every parallel section
// takes its threads through lease(), so a run's thread limit holds everywhere.
class ThreadLease {
public:
    ~ThreadLease();
    ThreadLease(const ThreadLease&) = delete;
    ThreadLease& operator=(const ThreadLease&) = delete;

    // How many threads this lease may run at once, at least 1.
    unsigned count() const { return count_; }

private:
    explicit ThreadLease(unsigned wanted);
    friend ThreadLease lease(const RunControl& run, std::size_t wanted);

    unsigned count_ = 1;  // threads the section may run
    unsigned taken_ = 1;  // threads counted against the budget: count_, less the caller when nested
};

// A lease of at most min(wanted, run.threadLimit()) threads, at least 1. wanted is what the section can
// use: 1 below its own small-work threshold, else about its count of independent items.
ThreadLease lease(const RunControl& run, std::size_t wanted);

namespace ThreadBudget {

// Threads leased right now, every lease's calling thread included.
unsigned leased();

// The most threads leased at once since the previous call (or since the program started); the next peak
// starts from the threads leased now.
unsigned takePeak();

}  // namespace ThreadBudget

}  // namespace qv
