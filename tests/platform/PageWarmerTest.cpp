// Backing memory ahead on helper threads: contents stay as they are, whatever the ranges hold or whether
// they are still mapped, and a warmer stops with ranges left.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/PageWarmer.h"

namespace qv {
namespace {

TEST(PageWarmer, BackedRangesKeepTheirBytesAndUnmappedOnesAreHarmless) {
    constexpr std::size_t kBytes = std::size_t{6} << 20;
    std::vector<unsigned char> written(kBytes);
    for (std::size_t i = 0; i < kBytes; ++i) written[i] = static_cast<unsigned char>(i * 7);
    void* fresh = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    void* gone = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    ::munmap(gone, kBytes);
    {
        PageWarmer warmer(2);
        warmer.add(written.data() + 3, kBytes - 5);  // unaligned ends
        warmer.add(gone, kBytes);
        warmer.add(fresh, kBytes);
        warmer.add(nullptr, 100);
    }
    for (std::size_t i = 0; i < kBytes; ++i) ASSERT_EQ(written[i], static_cast<unsigned char>(i * 7)) << i;
    const auto* zeros = static_cast<const unsigned char*>(fresh);
    EXPECT_TRUE(std::all_of(zeros, zeros + kBytes, [](unsigned char c) { return c == 0; }));
    ::munmap(fresh, kBytes);
    // A warmer without helpers, and one stopped at once with much left to back, do nothing more.
    PageWarmer idle(0);
    idle.add(written.data(), kBytes);
    { PageWarmer(1).add(written.data(), kBytes); }
}

}  // namespace
}  // namespace qv
