// Independent work items 0, 1, 2, ... computed on several threads and merged strictly in index order, so
// that the result is that of computing them one after another.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// Runs work() on the calling thread and on up to threads - 1 more, and returns when every run has ended.
// A thread that cannot be started is left out: fewer threads still finish the work.
template <class Work>
void runOnThreads(unsigned threads, const Work& work) {
    std::vector<std::thread> workers;
    for (unsigned k = 1; k < threads; ++k) {
        try {
            workers.emplace_back([&work] { work(); });
        } catch (...) {
            break;
        }
    }
    work();
    for (std::thread& worker : workers) worker.join();
}

// Runs compute(index) for the indices from 0 up (never count or beyond) on up to `threads` threads (the
// calling one included), at most 2 * threads items ahead of the merge point, and hands each result to
// merge(index, result) in index order, under a lock, on whichever thread finished it. ends(result) says,
// as soon as an item is computed, that no later item is needed; merge returns false to end the run at
// that item. What compute throws ends the run at its item; what compute or merge throws is rethrown here
// once every earlier item is merged (a later failure never hides an earlier end).
template <class Compute, class Ends, class Merge>
void orderedParallel(size_t count, unsigned threads, const Compute& compute, const Ends& ends, const Merge& merge) {
    using Outcome = std::invoke_result_t<const Compute&, size_t>;
    struct Item {
        std::optional<Outcome> value;  // none when compute threw
        std::exception_ptr error;
    };
    std::mutex mutex;
    std::condition_variable wake;
    size_t next = 0;    // the next item to start
    size_t stop = count;  // no item at or above this index is started
    size_t merged = 0;  // items 0 ..< merged are merged
    bool finished = false;
    const size_t window = 2 * static_cast<size_t>(std::max(threads, 1u));
    std::map<size_t, Item> done;
    std::exception_ptr failure;

    const auto finish = [&](std::exception_ptr error) {
        failure = std::move(error);
        finished = true;
        stop = 0;
        done.clear();
    };
    // Under the lock: stores a finished item and merges every item that is now next in order.
    const auto settle = [&](size_t index, Item&& item) noexcept {
        if (finished) return;
        try {
            if (item.error || ends(*item.value)) stop = std::min(stop, index + 1);
            done.emplace(index, std::move(item));
            for (auto it = done.find(merged); it != done.end(); it = done.find(merged)) {
                Item ready = std::move(it->second);
                done.erase(it);
                ++merged;
                if (ready.error) return finish(ready.error);
                if (!merge(merged - 1, std::move(*ready.value))) return finish(nullptr);
            }
        } catch (...) {
            finish(std::current_exception());
        }
    };
    const auto work = [&]() noexcept {
        for (;;) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return next >= stop || next < merged + window; });
                if (next >= stop) return;
                index = next++;
            }
            Item item;
            try {
                item.value.emplace(compute(index));
            } catch (...) {
                item.error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                settle(index, std::move(item));
            }
            wake.notify_all();
        }
    };

    runOnThreads(threads, work);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qv
