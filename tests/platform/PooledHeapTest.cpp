// The pooled heap: block contents across sizes and growth, blocks of the system allocator, reuse of freed
// room, and blocks passed between threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/PooledHeap.h"

namespace qv {
namespace {

void fill(void* block, std::size_t bytes, unsigned seed) {
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(seed * 31 + i);
}

bool holds(const void* block, std::size_t bytes, unsigned seed) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed * 31 + i)) return false;
    return true;
}

TEST(PooledHeap, BlocksKeepTheirBytesThroughGrowthAcrossClassesAndToTheSystem) {
    struct Case {
        std::size_t size, grownTo;
    };
    const Case cases[] = {{0, 1}, {1, 8}, {7, 9}, {8, 16}, {120, 128}, {96, 500}, {511, 512}, {512, 513}, {300, 4096},
                          {513, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* block = pooled::allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
        if (pooled::available()) {
            EXPECT_EQ(pooled::owns(block), c.size <= pooled::maxPooledSize);
        }
        fill(block, c.size, 3);
        block = pooled::reallocate(block, c.grownTo);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(holds(block, c.size, 3));
        fill(block, c.grownTo, 4);
        // Shrinking keeps what still fits.
        block = pooled::reallocate(block, c.size);
        EXPECT_TRUE(holds(block, c.size, 4));
        pooled::release(block);
    }
    char* copy = pooled::duplicate("węzeł");
    EXPECT_STREQ(copy, "węzeł");
    pooled::release(copy);
    pooled::release(nullptr);
}

// A sanitizer build must see every block of the XML library, so the heap stays out of its way.
TEST(PooledHeap, SanitizerBuildsLeaveEveryBlockToTheSystem) {
    if (!pooled::sanitized()) GTEST_SKIP() << "not a sanitizer build";
    EXPECT_FALSE(pooled::available());
    void* block = pooled::allocate(64);
    EXPECT_FALSE(pooled::owns(block));
    pooled::release(block);
}

TEST(PooledHeap, BlocksOfTheSystemAllocatorAreGrownAndFreedByIt) {
    void* block = std::malloc(40);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(pooled::owns(block));
    fill(block, 40, 9);
    block = pooled::reallocate(block, 4000);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(pooled::owns(block));
    EXPECT_TRUE(holds(block, 40, 9));
    pooled::release(block);
}

// A document freed and built again takes the room of the freed blocks, on the thread that freed them or
// on another, and a thread's short-lived newest block gives its room back at once.
TEST(PooledHeap, FreedRoomIsReusedAlsoAfterTheThreadEnded) {
    if (!pooled::available()) GTEST_SKIP() << "the address range could not be reserved (or a sanitizer build)";
    constexpr std::size_t kSize = 472, kCount = 20000;
    std::set<void*> first;
    std::thread builder([&] {
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < kCount; ++i) blocks.push_back(pooled::allocate(kSize));
        first.insert(blocks.begin(), blocks.end());
        for (void* block : blocks) pooled::release(block);
    });
    builder.join();
    ASSERT_EQ(first.size(), kCount);
    std::vector<void*> again;
    for (std::size_t i = 0; i < kCount; ++i) again.push_back(pooled::allocate(kSize));
    // Besides the freed room only the rest of this thread's own span and the uncut rest of the builder's
    // last span may come back.
    const auto fresh = std::count_if(again.begin(), again.end(), [&](void* block) { return !first.contains(block); });
    EXPECT_LE(fresh, static_cast<std::ptrdiff_t>(2 * pooled::spanBytes / kSize));
    for (void* block : again) pooled::release(block);

    void* kept = pooled::allocate(24);
    void* temporary = pooled::allocate(100);
    pooled::release(temporary);
    EXPECT_EQ(pooled::allocate(100), temporary);
    pooled::release(temporary);
    pooled::release(kept);
}

TEST(PooledHeap, SpansOfALargeBufferAreUsedForBlocksOnceItIsFreed) {
    if (!pooled::available()) GTEST_SKIP() << "the address range could not be reserved (or a sanitizer build)";
    constexpr std::size_t kBytes = 5 * pooled::spanBytes + 100;  // above the megabyte that takes spans
    std::vector<unsigned, pooled::SpanAllocator<unsigned>> buffer(kBytes / sizeof(unsigned), 7u);
    ASSERT_TRUE(pooled::owns(buffer.data()));
    const auto* first = reinterpret_cast<const char*>(buffer.data());
    // Blocks cut meanwhile lie outside the buffer, which keeps its contents.
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) blocks.push_back(pooled::allocate(200));
    for (void* block : blocks) EXPECT_FALSE(block >= first && block < first + kBytes);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](unsigned v) { return v == 7u; }));
    decltype(buffer)().swap(buffer);
    // Its six spans come back for blocks before any fresh span: blocks filling them land inside it.
    std::size_t inside = 0;
    std::vector<void*> more;
    for (std::size_t i = 0; i < 8 * pooled::spanBytes / 256; ++i) {
        more.push_back(pooled::allocate(248));
        const auto* block = static_cast<const char*>(more.back());
        inside += block >= first && block < first + 6 * pooled::spanBytes;
    }
    EXPECT_GE(inside, 5 * pooled::spanBytes / 256);
    for (void* block : more) pooled::release(block);
    for (void* block : blocks) pooled::release(block);
    // Small buffers stay with the system allocator.
    std::vector<int, pooled::SpanAllocator<int>> small(100, 1);
    EXPECT_FALSE(pooled::owns(small.data()));
}

// Each round, every thread checks and frees what its neighbour built in the round before while it builds
// its own blocks: a block handed out twice at once would show as another thread's bytes.
TEST(PooledHeap, BlocksPassedBetweenThreadsAreNeverHandedOutTwice) {
    constexpr int kThreads = 4, kRounds = 30, kBlocks = 3000;
    std::vector<std::vector<void*>> built[2] = {std::vector<std::vector<void*>>(kThreads),
                                                std::vector<std::vector<void*>>(kThreads)};
    std::vector<int> failures(kThreads, 0);
    auto size = [](int thread, int i) { return static_cast<std::size_t>(1 + (thread * 7919 + i * 104729) % 600); };
    auto seed = [](int thread, int round) { return static_cast<unsigned>(thread * 1000 + round); };
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back([&, t, round] {
                const int neighbour = (t + 1) % kThreads;
                std::vector<void*>& theirs = built[(round + 1) % 2][neighbour];
                std::vector<void*>& mine = built[round % 2][t];
                for (int i = 0; i < kBlocks; ++i) {
                    if (i < static_cast<int>(theirs.size())) {
                        if (!holds(theirs[i], size(neighbour, i), seed(neighbour, round - 1))) ++failures[t];
                        pooled::release(theirs[i]);
                    }
                    void* block = pooled::allocate(size(t, i));
                    fill(block, size(t, i), seed(t, round));
                    mine.push_back(block);
                }
                theirs.clear();
            });
        for (std::thread& worker : workers) worker.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << t;
        const std::vector<void*>& last = built[(kRounds - 1) % 2][t];
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_TRUE(holds(last[i], size(t, i), seed(t, kRounds - 1)));
            pooled::release(last[i]);
        }
    }
}

}  // namespace
}  // namespace qv
