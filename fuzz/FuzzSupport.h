// What the fuzz targets share: a time limit for one input, and the stop on a broken invariant.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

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

// Reports a broken invariant and stops the run, so the input is kept as a crash.
[[noreturn]] inline void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace qv::fuzz
