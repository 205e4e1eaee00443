// The main-thread hand-off without an event loop: posted work waits in a queue until the owner drains
// it, so the command line, the tests and the self-test run it at points of their choosing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/MainThread.h"

namespace qv {

class HeadlessMainThread final : public MainThread {
public:
    HeadlessMainThread() = default;
    HeadlessMainThread(const HeadlessMainThread&) = delete;
    HeadlessMainThread& operator=(const HeadlessMainThread&) = delete;

    void post(std::function<void()> work) override;

    // Runs the queued work on the calling thread, in order, including work posted meanwhile; returns
    // how many items ran.
    size_t drain();
    // Waits until at least `count` items are queued or the timeout passes; true when they are.
    bool waitForQueued(size_t count, std::chrono::milliseconds timeout);
    // Items waiting now.
    size_t queued() const;
    // Items ever posted.
    size_t posted() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> queue_;
    size_t posted_ = 0;
};

}  // namespace qv
