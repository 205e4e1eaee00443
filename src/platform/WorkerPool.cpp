// A small fixed pool of worker threads.
#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace qv {

// Runs queued jobs on a fixed set of threads. submit() appends a job under mutex_ and wakes one
// worker; each worker loops in work(), taking jobs from the front and running them with the mutex
// released, so a job may itself submit more.
WorkerPool::WorkerPool(unsigned threads) {
    for (unsigned k = 0; k < std::max(threads, 1u); ++k) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerPool::waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [&] { return jobs_.empty() && running_ == 0; });
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stopping, so jobs still queued at
            // destruction are run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the lock that took the job, so waitIdle() cannot find the queue empty
            // and this job uncounted.
            ++running_;
        }
        job();
        // The job is destroyed before the pool counts as idle: what it captured is released by then.
        job = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            if (running_ == 0 && jobs_.empty()) idle_.notify_all();
        }
    }
}

}  // namespace qv
