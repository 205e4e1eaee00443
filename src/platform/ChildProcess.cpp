// Child processes through posix_spawn: the input in an anonymous memory file (the child reads it at its
// own pace and we never write to a pipe a dead child left behind), the output through a pipe, so that a
// child that writes fast waits for us instead of filling memory. Each child leads a process group of its
// own, and the whole group is killed at a limit.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "platform/CAMCancellation.h"

extern char** environ;

namespace qv {

namespace {

// A file descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value = -1) : fd(value) {}
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appends what the pipe holds now, never blocking and stopping once out holds more than `bound` bytes;
// false once the writing end is closed.
bool readAvailable(int fd, std::string& out, std::uint64_t bound) {
    char buffer[65536];
    while (out.size() <= bound) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;  // 0: end of file
    }
    return true;
}

// The resident memory of the process in bytes; 0 when it cannot be read (the process is gone).
std::uint64_t residentBytes(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/statm", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    if (!file) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    if (read != 2) return 0;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Starts the program in a process group of its own with standard input and output on the two
// descriptors; -1 when it cannot be started.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& arguments, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // Every signal at its default and none blocked, whatever the calling thread has set.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed ? -1 : pid;
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     std::string_view input, const ChildLimits& limits) {
    ChildResult result;
    const Descriptor in(::memfd_create("quorvane-child-input", MFD_CLOEXEC));
    int ends[2];
    if (in.fd < 0 || !writeAll(in.fd, input) || ::lseek(in.fd, 0, SEEK_SET) != 0 ||
        ::pipe2(ends, O_CLOEXEC) != 0)
        return result;
    const Descriptor out(ends[0]);
    Descriptor childOut(ends[1]);
    if (::fcntl(out.fd, F_SETFL, O_NONBLOCK) != 0) return result;
    const pid_t pid = spawn(program, arguments, in.fd, childOut.fd);
    childOut.reset();  // the child holds the writing end now; ours would keep the pipe open
    if (pid < 0) return result;

    std::optional<ChildResult::End> stopped;
    bool outputOpen = true;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) {
            // Reaped elsewhere (SIGCHLD ignored): its status is lost.
            status = 0;
            stopped = ChildResult::End::signalled;
            break;
        }
        if (outputOpen) outputOpen = readAvailable(out.fd, result.output, limits.maxOutputBytes);
        if (limits.cancellation && limits.cancellation->isCancelled()) stopped = ChildResult::End::cancelled;
        else if (std::chrono::steady_clock::now() >= limits.deadline) stopped = ChildResult::End::timedOut;
        else if (residentBytes(pid) > limits.maxResidentBytes) stopped = ChildResult::End::overMemory;
        else if (result.output.size() > limits.maxOutputBytes) stopped = ChildResult::End::overOutput;
        if (stopped) {
            // Every thread of the child and of what it started stops at once, whatever it was doing.
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        // Wakes early for output; otherwise samples the limits every 2 ms.
        pollfd wait{out.fd, POLLIN, 0};
        ::poll(&wait, outputOpen ? 1 : 0, 2);
    }
    // What was written before the end; anything a process the child left behind writes later is not.
    if (outputOpen) readAvailable(out.fd, result.output, limits.maxOutputBytes);

    if (stopped) {
        result.end = *stopped;
    } else if (WIFEXITED(status)) {
        result.end = ChildResult::End::exited;
        result.status = WEXITSTATUS(status);
    } else {
        result.end = ChildResult::End::signalled;
        result.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return result;
}

}  // namespace qv
