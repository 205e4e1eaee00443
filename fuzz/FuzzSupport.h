// What the fuzz targets share: a time limit for one input, the stop on a broken invariant, and the count of
// inputs that reach a target's checks (FuzzReach.h).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "FuzzReach.h"
#include "platform/CAMCancellation.h"

namespace qv::fuzz {

// Cancels its token once the time is up, so that an input asking for endless work (a hair-thin step
// over a large area) cannot hold the run; a refusal by cancellation is an expected outcome.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : end_(std::chrono::steady_clock::now() + limit), watcher_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!finished_.wait_until(lock, end_, [this] { return done_; })) token.cancel();
          }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        finished_.notify_one();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    CAMCancellation token;

private:
    std::chrono::steady_clock::time_point end_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    std::thread watcher_;  // last: started once everything it reads is made
};

// A time limit of one input: the given one for a mutated input, and at least a minute for a seed, which
// must reach the target's checks on a loaded machine too.
inline std::chrono::milliseconds timeLimit(std::chrono::milliseconds mutated) {
    return runningSeed() ? std::max<std::chrono::milliseconds>(mutated, std::chrono::minutes(1)) : mutated;
}

// Reports a broken invariant and stops the run, so the input is kept as a crash.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace qv::fuzz
