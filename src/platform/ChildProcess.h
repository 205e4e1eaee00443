// A program run as a child process that can be stopped in any state: its input from memory, its output
// collected as it is written, killed at a wall-clock deadline, above a bound on its resident memory, above
// a bound on its output or when its cancellation token is cancelled.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class CAMCancellation;

struct ChildLimits {
    // The child is killed when it has not ended by then.
    std::chrono::steady_clock::time_point deadline;
    // The child is killed when its resident memory (bytes) goes above this.
    std::uint64_t maxResidentBytes = 0;
    // The child is killed when it has written more than this many bytes (it waits for the caller to
    // read, so it cannot write much beyond).
    std::uint64_t maxOutputBytes = 0;
    // The child is killed once this token is cancelled (none: never); it must outlive the call.
    const CAMCancellation* cancellation = nullptr;
};

struct ChildResult {
    enum class End {
        exited,       // ended by itself; status is its exit status
        signalled,    // ended by a signal it was not sent by us; status is the signal
        timedOut,     // killed at the deadline
        overMemory,   // killed above maxResidentBytes
        overOutput,   // killed above maxOutputBytes
        cancelled,    // killed because the token was cancelled
        notStarted,   // the program could not be started
    };
    End end = End::notStarted;
    int status = 0;
    // What the child wrote to its standard output, also when it was killed.
    std::string output;
};

// Runs the program with the arguments (argv[0] included), its standard input reading `input` and its
// standard error the caller's, in a process group of its own that is killed at a limit; waits on the
// calling thread until the child ends or a limit stops it. The limits and the token are checked every 2 ms,
// so a child may pass the bound by what it allocates in that time. Never throws for the child's
// faults; only memory of the caller's own can run out.
ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::string_view input, const ChildLimits& limits);

}  // namespace qv
