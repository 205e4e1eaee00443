// A small fixed pool of worker threads for background jobs that run apart from any computation's own
// thread budget (building model grids for the canvas).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

class WorkerPool {
public:
    // Starts `threads` workers (at least 1).
    explicit WorkerPool(unsigned threads);
    // Finishes the queued jobs, then joins the workers.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues a job; jobs start in order on the first free worker. A job must not throw.
    void submit(std::function<void()> job);
    // Blocks until no job is queued or running (jobs a running job submits count too).
    void waitIdle();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    unsigned running_ = 0;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace qv
