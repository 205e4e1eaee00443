// A stand-in for libFuzzer's main where the compiler has none: runs every seed, then deterministic
// mutations of the seeds (byte flips, insertions, deletions, truncations, splices) until a run or time limit.
// It fails, before any mutation, when no seed reaches the checks the target exists for (FuzzReach.h), or
// with --every-seed-reaches when any seed does not: a target whose seeds stop short checks nothing. Like
// libFuzzer's -timeout, --timeout fails the run on an input that takes longer than the target's own limit,
// counted here in processor time so that a loaded machine does not fail a target that keeps its limit.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzReach.h"

namespace {

namespace fs = std::filesystem;

// xorshift64*, fixed start: the same seeds give the same inputs in the same order.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::size_t below(std::size_t n) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return n == 0 ? 0 : static_cast<std::size_t>((state * 0x2545F4914F6CDD1Du) >> 11) % n;
    }
};

// Texts that tend to reach the parsers' edges, inserted whole.
constexpr std::string_view kTokens[] = {"<", ">", "\"", "&", "&#0;", "<![CDATA[", "-", "1e308", "nan", "-0",
                                        "99999999999999999999", ",", "\xC5\xBC", "\xFF", std::string_view("\0", 1),
                                        "<!DOCTYPE a>", "</", "=\"", "Format=\"", " id=\"", " xmlns:q='u'"};

std::string mutate(std::string input, const std::vector<std::string>& seeds, Random& random) {
    const std::size_t at = random.below(input.size() + 1);
    switch (random.below(6)) {
    case 0:
        if (!input.empty()) input[at % input.size()] ^= static_cast<char>(1u << random.below(8));
        break;
    case 1:
        input.insert(at, kTokens[random.below(std::size(kTokens))]);
        break;
    case 2:
        input.erase(at, 1 + random.below(16));
        break;
    case 3:
        input.resize(at);
        break;
    case 4: {
        const std::string& other = seeds[random.below(seeds.size())];
        input = input.substr(0, at) + other.substr(random.below(other.size() + 1));
        break;
    }
    default: {
        const std::size_t from = random.below(input.size() + 1);
        input.insert(at, input.substr(from, 1 + random.below(64)));
        break;
    }
    }
    return input;
}

// The input being run, written to crash-input in the working folder when the run dies.
const std::string* current = nullptr;

void keepInput() {
    if (!current) return;
    const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] auto written = ::write(fd, current->data(), current->size());
    ::close(fd);
    constexpr std::string_view note = "The failing input is in crash-input.\n";
    written = ::write(STDERR_FILENO, note.data(), note.size());
}

void keepInputAndDie(int signal) {
    keepInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Processor seconds the process (all its threads) has used.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Runs one input; past the limit (processor seconds, 0 for none) the input is kept and the run fails.
void run(const std::string& input, double limit) {
    current = &input;
    const double start = processorSeconds();
    qv::fuzz::testOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    const double used = processorSeconds() - start;
    if (limit > 0 && used > limit) {
        std::fprintf(stderr, "An input of %zu bytes took %.1f s of processor time, over the target's limit of %.0f s.\n",
                     input.size(), used, limit);
        keepInput();
        std::exit(1);
    }
    current = nullptr;
}

}  // namespace

// Arguments: [--seconds S] [--runs N] [--timeout S] [--every-seed-reaches] seed files or folders (each
// folder's files, not its subfolders).
int main(int argc, char** argv) {
    double seconds = 5;
    double timeout = 0;
    long maxRuns = 100000;
    bool everySeedReaches = false;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (argument == "--timeout" && i + 1 < argc) {
            timeout = std::atof(argv[++i]);
        } else if (argument == "--runs" && i + 1 < argc) {
            maxRuns = std::atol(argv[++i]);
        } else if (argument == "--every-seed-reaches") {
            everySeedReaches = true;
        } else if (fs::is_directory(argument)) {
            std::vector<fs::path> inFolder;
            for (const auto& entry : fs::directory_iterator(argument))
                if (entry.is_regular_file()) inFolder.push_back(entry.path());
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (fs::is_regular_file(argument)) {
            files.emplace_back(argument);
        } else {
            std::fprintf(stderr, "No seed file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fputs("No seeds given.\n", stderr);
        return 2;
    }

    __sanitizer_set_death_callback(keepInput);
    for (int signal : {SIGABRT, SIGSEGV, SIGFPE}) std::signal(signal, keepInputAndDie);

    std::vector<std::string> seeds;
    std::vector<const fs::path*> stopped;  // the seeds that did not reach the checks
    qv::fuzz::runningSeed() = true;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const long before = qv::fuzz::reachedChecks();
        run(seeds.back(), timeout);
        if (qv::fuzz::reachedChecks() == before) stopped.push_back(&file);
    }
    qv::fuzz::runningSeed() = false;
    const size_t seedsReached = seeds.size() - stopped.size();
    std::printf("%zu of %zu seeds reached the checks\n", seedsReached, seeds.size());
    if (seedsReached == 0) {
        std::fputs("No seed reaches the checks of this target.\n", stderr);
        return 1;
    }
    if (everySeedReaches && !stopped.empty()) {
        for (const fs::path* file : stopped) std::fprintf(stderr, "This seed does not reach the checks: %s\n", file->c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    Random random;
    long runs = 0, mutatedReached = 0;
    for (; runs < maxRuns && elapsed() < seconds; ++runs) {
        std::string input = seeds[random.below(seeds.size())];
        for (std::size_t steps = 1 + random.below(4); steps > 0; --steps) input = mutate(std::move(input), seeds, random);
        const long before = qv::fuzz::reachedChecks();
        run(input, timeout);
        mutatedReached += qv::fuzz::reachedChecks() > before;
    }
    std::printf("%zu seeds, %ld mutated runs in %.1f s, %ld of them reached the checks\n", seeds.size(), runs, elapsed(),
                mutatedReached);
    return 0;
}
