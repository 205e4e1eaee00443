// Child processes through posix_spawn, with their input and output in anonymous memory files: the child
// never blocks on a full pipe, and we never write to one that a dead child left behind.
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <thread>

extern char** environ;

namespace qv {

namespace {

// A file descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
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

std::string readAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return bytes;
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

std::uint64_t fileBytes(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// Starts the program with standard input and output on the two files; -1 when it cannot be started.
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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
    const Descriptor out(::memfd_create("quorvane-child-output", MFD_CLOEXEC));
    if (in.fd < 0 || out.fd < 0 || !writeAll(in.fd, input) || ::lseek(in.fd, 0, SEEK_SET) != 0) return result;
    const pid_t pid = spawn(program, arguments, in.fd, out.fd);
    if (pid < 0) return result;

    std::optional<ChildResult::End> stopped;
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
        if (std::chrono::steady_clock::now() >= limits.deadline) stopped = ChildResult::End::timedOut;
        else if (residentBytes(pid) > limits.maxResidentBytes) stopped = ChildResult::End::overMemory;
        else if (fileBytes(out.fd) > limits.maxOutputBytes) stopped = ChildResult::End::overOutput;
        if (stopped) {
            // Every thread of the child stops at once, whatever it was doing.
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }

    result.output = readAll(out.fd);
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
