// Ordered parallel work: results merged in index order, the first end or failure in order settles the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/OrderedParallel.h"

namespace qv {
namespace {

// Later items finish first: item i sleeps longer the smaller i is.
int slowly(size_t index) {
    // Indexes divisible by 5 sleep 1000 µs and the others 200 µs, so with several threads item 5
    // tends to finish after items 6 to 9.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 5 == 0 ? 5 : 1)));
    return static_cast<int>(index);
}

std::string failureOf(const std::function<void()>& run) {
    // An empty result means that nothing was thrown; only exceptions derived from std::exception
    // become text.
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST(OrderedParallel, MergesInIndexOrderAndStopsAtTheFirstEnd) {
    for (unsigned threads : {1u, 3u, 8u}) {
        std::vector<size_t> merged;
        // Atomic because compute may run on several threads at once.
        std::atomic<size_t> computed = 0;
        orderedParallel(
            1000, threads,
            [&](size_t index) {
                ++computed;
                const int value = slowly(index);
                // Items past 37 also give -1, so one computed early cannot pass for a result to
                // merge.
                return value >= 37 ? -1 : value;
            },
            [](int value) { return value < 0; },
            [&](size_t index, int value) {
                if (value < 0) return false;
                EXPECT_EQ(static_cast<size_t>(value), index);
                merged.push_back(index);
                return true;
            });
        std::vector<size_t> expected(37);
        for (size_t k = 0; k < expected.size(); ++k) expected[k] = k;
        EXPECT_EQ(merged, expected) << threads;
        // With 3 threads at most 43 items may be computed: the 37 merged ones and 6 more.
        EXPECT_LE(computed.load(), 37 + 2 * threads) << threads;  // only a window is computed ahead
    }
    // Never beyond the count.
    size_t last = 0;
    // Neither callback ends this run, so the count of 5 alone stops it, at index 4.
    orderedParallel(5, 4, [](size_t index) { return index; }, [](size_t) { return false; },
                    [&](size_t, size_t value) {
                        last = value;
                        return true;
                    });
    EXPECT_EQ(last, 4u);
}

TEST(OrderedParallel, TheFirstFailureInOrderWins) {
    const auto run = [](size_t failAt, size_t endAt, bool failInMerge) {
        orderedParallel(
            100, 6,
            [=](size_t index) {
                if (!failInMerge && index == failAt) throw std::runtime_error("compute " + std::to_string(index));
                return slowly(index);
            },
            [=](int value) { return static_cast<size_t>(value) == endAt; },
            [=](size_t index, int) {
                // Checked before the end, so a merge that fails throws instead of returning.
                if (failInMerge && index == failAt) throw std::runtime_error("merge " + std::to_string(index));
                return index != endAt;
            });
    };
    // Index 99 is the last of the 100 items, so the failure at 20 comes before the end.
    EXPECT_EQ(failureOf([&] { run(20, 99, false); }), "compute 20");
    EXPECT_EQ(failureOf([&] { run(20, 99, true); }), "merge 20");
    // By the bound tested above, up to 10 + 12 items may be computed, so item 20 may already have
    // thrown; its failure must still be dropped.
    EXPECT_EQ(failureOf([&] { run(20, 10, false); }), "");  // the run ended before the failing item
    EXPECT_EQ(failureOf([&] { run(10, 20, true); }), "merge 10");
}

}  // namespace
}  // namespace qv
