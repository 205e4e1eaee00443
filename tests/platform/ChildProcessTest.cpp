// Child processes: their input and output, how they end, and each limit that stops them.
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/CAMCancellation.h"

namespace qv {
namespace {

using End = ChildResult::End;

// Short shell commands run through runChild, and the tests compare how they ended, their status
// and the output collected until then. shell() fills in the limits, with defaults generous enough
// that a test tightens just the one it is about. Tests that need a cancellation token or another
// program fill in ChildLimits themselves.
ChildResult shell(const std::string& command, std::string_view input = "", double seconds = 20,
                  std::uint64_t memory = 500'000'000, std::uint64_t output = 1'000'000) {
    ChildLimits limits;
    // The deadline is a point in time, not a duration. The cast is needed because fractional
    // seconds do not convert implicitly to the clock's integer ticks.
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    limits.maxResidentBytes = memory;
    limits.maxOutputBytes = output;
    return runChild("/bin/sh", {"sh", "-c", command}, input, limits);
}

TEST(ChildProcess, EndsAndLimits) {
    const struct {
        const char* command;
        double seconds;
        std::uint64_t memory;
        End end;
        // The exit code or the signal number, and 0 when a limit stopped the child.
        int status;
        const char* output;
    } cases[] = {
        {"cat; echo; exit 3", 20, 500'000'000, End::exited, 3, "wejście\n"},
        {"echo a; kill -TERM $$", 20, 500'000'000, End::signalled, SIGTERM, "a\n"},
        {"echo a; sleep 30", 0.5, 500'000'000, End::timedOut, 0, "a\n"},
        // The shell keeps 300 MB of text in memory.
        {"echo a; x=$(head -c 300000000 /dev/zero | tr '\\0' a); sleep 30", 20, 100'000'000, End::overMemory, 0,
         "a\n"},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = shell(c.command, "wejście", c.seconds, c.memory);
        // Two of the commands sleep for 30 seconds, so finishing in under 20 shows that they were
        // stopped and not waited for.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20) << c.command;
        EXPECT_EQ(result.end, c.end) << c.command;
        EXPECT_EQ(result.status, c.status) << c.command;
        EXPECT_EQ(result.output, c.output) << c.command;
    }
}

TEST(ChildProcess, OutputBeyondItsBoundStopsTheChild) {
    const ChildResult result = shell("yes", "", 20, 500'000'000, 100'000);
    EXPECT_EQ(result.end, End::overOutput);
    // The output that crossed the bound is kept, so the result is longer than the limit.
    EXPECT_GT(result.output.size(), 100'000u);
    EXPECT_EQ(result.output.substr(0, 4), "y\ny\n");
}

TEST(ChildProcess, LargeInputAndOutputNeverBlock) {
    // More than any pipe holds, in both directions, with the child writing before it has read it all.
    const std::string input(20'000'000, 'x');
    // The child writes 1,000,000 bytes before it reads anything. A parent that sent all its input
    // first would wait on a child that is itself waiting to write.
    const ChildResult result = shell("head -c 1000000 /dev/zero; cat", input, 20, 500'000'000, 50'000'000);
    EXPECT_EQ(result.end, End::exited);
    EXPECT_EQ(result.output, std::string(1'000'000, '\0') + input);
}

TEST(ChildProcess, ACancelledTokenKillsTheChild) {
    CAMCancellation token;
    ChildLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    limits.maxResidentBytes = limits.maxOutputBytes = 100'000'000;
    limits.cancellation = &token;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        token.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    // The shell and the sleep it started are both stopped: the call returns long before the sleep ends.
    const ChildResult result = runChild("/bin/sh", {"sh", "-c", "echo a; sleep 60; echo b"}, "", limits);
    // The thread must be joined before it is destroyed, or the program terminates.
    canceller.join();
    // The cancel comes after 0.3 seconds, while the sleep and the deadline are both 60, so a time
    // under 30 can be due only to the token.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30);
    EXPECT_EQ(result.end, End::cancelled);
    EXPECT_EQ(result.output, "a\n");
}

TEST(ChildProcess, AProgramThatCannotStart) {
    ChildLimits limits;
    limits.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    limits.maxResidentBytes = limits.maxOutputBytes = 1'000'000;
    EXPECT_EQ(runChild("/nonexistent/program", {"program"}, "", limits).end, End::notStarted);
}

}  // namespace
}  // namespace qv
