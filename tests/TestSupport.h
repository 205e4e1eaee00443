// Helpers shared by the tests: scratch folders under the test home, whole-file access, thrown messages.
#pragma once

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

// Built with AddressSanitizer or ThreadSanitizer: memory is measured at the sanitizer's allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUORVANE_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUORVANE_TEST_SANITIZER_HEAP 1
#endif
#endif
#ifdef QUORVANE_TEST_SANITIZER_HEAP
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC ships no header of the allocator's interface, though its sanitizer runtimes export it.
extern "C" {
std::size_t __sanitizer_get_current_allocated_bytes(void);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif
#endif

#include "document/DisplayUnit.h"
#include "document/NumberText.h"
#include "platform/CAMError.h"
#include "platform/Files.h"
#include "tools/CAMRunContext.h"
#include "tools/selftest/SampleTools.h"

namespace qv::test {

// How long a test waits for work it started (a worker's result, a check, a load, a child process) before
// it fails: long enough for a loaded machine. Every such wait ends as soon as its event comes, so the
// deadline costs nothing when the work ends. In milliseconds, as QTRY_VERIFY_WITH_TIMEOUT takes it.
inline constexpr int workDeadlineMs = 300'000;
inline constexpr std::chrono::milliseconds workDeadline{workDeadlineMs};

// Sets the display unit for one test and puts millimetres back afterwards.
struct DisplayIn {
    explicit DisplayIn(DisplayUnit unit) { DisplayUnit::setTestOverride(unit); }
    ~DisplayIn() { DisplayUnit::setTestOverride(std::nullopt); }
    DisplayIn(const DisplayIn&) = delete;
    DisplayIn& operator=(const DisplayIn&) = delete;
};

// Holds worker threads in wait() until release(): a test decides when a background run may go on.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// A fresh temporary folder for one test, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() : path_(createTemporaryFolder("quorvane-test-")) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};


// An empty folder of that name under the temporary HOME the test run uses.
inline std::filesystem::path freshFolder(const std::string& name) {
    std::filesystem::path dir = std::filesystem::path(std::getenv("HOME")) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeAll(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// `levels` elements named "n", each inside the one before ("<n><n></n></n>" for two): nesting of any depth
// without a fixture file.
inline std::string nestedElements(std::size_t levels) {
    std::string out;
    out.reserve(levels * 7);
    for (std::size_t i = 0; i < levels; ++i) out += "<n>";
    for (std::size_t i = 0; i < levels; ++i) out += "</n>";
    return out;
}

// The message of the CAMError the action throws; "" when it throws none.
inline std::string thrownMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const CAMError& e) {
        return e.message();
    }
    return "";
}

#ifdef QUORVANE_TEST_SANITIZER_HEAP
// The highest count of bytes the sanitizer's allocator held for the program while watched: a hook on every
// allocation reads the allocator's count, so the peak is what the program asked for, at the moment it asked.
struct SanitizerHeapPeak {
    static inline std::atomic<bool> watching{false};
    static inline std::atomic<std::size_t> peak{0};
    static void allocated(const volatile void*, std::size_t) {
        if (!watching.load(std::memory_order_relaxed)) return;
        const std::size_t now = __sanitizer_get_current_allocated_bytes();
        for (std::size_t seen = peak.load(std::memory_order_relaxed);
             now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed);) {
        }
    }
    static void freed(const volatile void*) {}
    // The hooks go in once per process; false when the sanitizer has no room for them.
    static bool installed() {
        static const bool done = __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;
        return done;
    }
};

// The bytes of the block's pages that the process has written, as the kernel keeps them resident.
inline std::size_t writtenBytes(const volatile void* at, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t from = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + size + page - 1) & ~(page - 1);
    std::array<unsigned char, 4096> resident;
    std::size_t pages = 0;
    for (; from < to;) {
        const std::size_t length = std::min<std::uintptr_t>(to - from, resident.size() * page);
        if (mincore(reinterpret_cast<void*>(from), length, resident.data()) != 0) return size;  // counted whole
        for (std::size_t k = 0; k < length / page; ++k) pages += resident[k] & 1;
        from += length;
    }
    return std::min(size, pages * page);
}

// The highest count of bytes the sanitizer's allocator held for the program while watched, less the pages
// of its large blocks (a mebibyte or more) that it never wrote: address space asked for and left untouched
// does not count, nor does the sanitizer's own memory (shadow, bookkeeping). A block's written pages only
// grow until it is freed, so sampling at every allocation and before every release sees the peak. Blocks
// beyond the table's room count whole.
struct SanitizerWrittenPeak {
    struct Block {
        const volatile void* at;
        std::size_t size;
    };
    static constexpr std::size_t large = std::size_t{1} << 20;
    static inline std::atomic<bool> watching{false};
    static inline std::atomic_flag busy = ATOMIC_FLAG_INIT;
    // Guarded by busy.
    static inline std::array<Block, 64> blocks{};
    static inline std::size_t count = 0;
    static inline std::size_t peak = 0;

    static void lock() {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    static void unlock() { busy.clear(std::memory_order_release); }
    // Under busy.
    static void sample() {
        std::size_t unwritten = 0;
        for (std::size_t k = 0; k < count; ++k) unwritten += blocks[k].size - writtenBytes(blocks[k].at, blocks[k].size);
        const std::size_t held = __sanitizer_get_current_allocated_bytes();
        peak = std::max(peak, held > unwritten ? held - unwritten : 0);
    }
    static void allocated(const volatile void* at, std::size_t size) {
        if (!watching.load()) return;
        lock();
        if (size >= large && count < blocks.size()) blocks[count++] = {at, size};
        sample();
        unlock();
    }
    static void freed(const volatile void* at) {
        if (!watching.load()) return;
        lock();
        sample();
        for (std::size_t k = 0; k < count; ++k)
            if (blocks[k].at == at) {
                blocks[k] = blocks[--count];
                break;
            }
        unlock();
    }
    static bool installed() {
        static const bool done = __sanitizer_install_malloc_and_free_hooks(allocated, freed) != 0;
        return done;
    }
};
#endif

// How far the action raises the peak of this process's resident memory above what it held before (bytes):
// the pages it writes, not the address space it reserves; none when the kernel does not let the peak be
// reset through /proc/self/clear_refs.
inline std::optional<std::uint64_t> peakResidentGrowth(const std::function<void()>& action) {
    const auto statusField = [](std::string_view name) -> std::optional<std::uint64_t> {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(name)) return std::strtoull(line.c_str() + name.size(), nullptr, 10) * 1024;
        return std::nullopt;
    };
    {
        std::ofstream reset("/proc/self/clear_refs");
        if (!(reset << "5" << std::flush)) return std::nullopt;
    }
    const auto before = statusField("VmRSS:");
    action();
    const auto peak = statusField("VmHWM:");
    if (!before || !peak) return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
}

// How far the action raises what this process holds above what it held before (bytes): the peak of the
// memory the program asked of its allocator under a sanitizer (whose shadow memory, red zones and freed
// blocks held back for checking would be counted in the resident memory, several times what the code
// asks for), else the peak of its resident memory; none when neither can be measured (the kernel does not
// let the peak be reset through /proc/self/clear_refs). For bounds that tell linear from quadratic work,
// or a refusal from an allocation, by hundreds of megabytes.
inline std::optional<std::uint64_t> peakMemoryGrowth(const std::function<void()>& action) {
#ifdef QUORVANE_TEST_SANITIZER_HEAP
    if (SanitizerHeapPeak::installed()) {
        const std::size_t before = __sanitizer_get_current_allocated_bytes();
        SanitizerHeapPeak::peak.store(before);
        SanitizerHeapPeak::watching.store(true);
        action();
        SanitizerHeapPeak::watching.store(false);
        const std::size_t peak = SanitizerHeapPeak::peak.load();
        return peak > before ? peak - before : 0;
    }
#endif
    return peakResidentGrowth(action);
}

// How far the action raises the memory this process has written into what it holds (bytes), for code
// whose libraries reserve more address space than they write: under a sanitizer, the peak of what the
// program asked of its allocator less the pages of its large blocks left unwritten (SanitizerWrittenPeak:
// the sanitizer's shadow, and its bookkeeping when a large block is freed, are not counted), else the peak
// of its resident memory; none when neither can be measured.
inline std::optional<std::uint64_t> peakWrittenGrowth(const std::function<void()>& action) {
#ifdef QUORVANE_TEST_SANITIZER_HEAP
    if (SanitizerWrittenPeak::installed()) {
        SanitizerWrittenPeak::lock();
        const std::size_t before = __sanitizer_get_current_allocated_bytes();
        SanitizerWrittenPeak::count = 0;
        SanitizerWrittenPeak::peak = before;
        SanitizerWrittenPeak::watching.store(true);
        SanitizerWrittenPeak::unlock();
        action();
        SanitizerWrittenPeak::lock();
        SanitizerWrittenPeak::sample();
        SanitizerWrittenPeak::watching.store(false);
        const std::size_t peak = SanitizerWrittenPeak::peak;
        SanitizerWrittenPeak::unlock();
        return peak > before ? peak - before : 0;
    }
#endif
    return peakResidentGrowth(action);
}

#ifdef QUORVANE_CORPUS
inline constexpr const char* kMissingCorpus =
    "MISSING CORPUS: the shared CamBam corpus is not beside the checkout (" QUORVANE_CORPUS ")";

// A file of the shared CamBam corpus; none when the corpus folder is missing.
inline std::optional<std::filesystem::path> corpusFile(std::string_view name) {
    const std::filesystem::path folder(QUORVANE_CORPUS);
    if (!std::filesystem::is_directory(folder)) return std::nullopt;
    return folder / name;
}
#endif

#ifdef QUORVANE_EXECUTABLE
// The exit status and the output (standard error folded in) of the quorvane executable run with the
// arguments, behind the shell words of prefix when given (an environment change, a time limit).
struct ProcessRun {
    int status;
    std::string out;
};

inline ProcessRun runQuorvane(const std::string& arguments, const std::string& prefix = "") {
    const std::string command = prefix + (prefix.empty() ? "" : " ") + QUORVANE_EXECUTABLE + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out};
}
#endif

// A run context with the given output options, the sample tools and no cancellation.
inline CAMRunContext runWith(bool fitArcs, double cornerFactor = 0.6) {
    CAMRunContext context = sampleRun();
    context.nc.fitArcs = fitArcs;
    context.nc.cornerFactor = cornerFactor;
    return context;
}

// Tool 12 of the tool tests: a 4 mm end mill for aluminium with every field set.
inline ToolEntry tool12() {
    return {12, "Frez 4 mm Al", "EndMill", 4, std::nullopt, 1, 900, 200, 20000, 0.5, 0.35, "aluminium"};
}

// A tool list of exactly these tools, given in number order.
inline ToolSnapshot toolsOf(std::vector<ToolEntry> tools) {
    return ToolSnapshot(std::make_shared<const std::vector<ToolEntry>>(std::move(tools)));
}

// Arc fitting and corner slow-down off, so moves and text stay plain.
inline CAMRunContext plainRun() { return runWith(false, 1); }

// Twenty saved tabs on a circle, in the middle of twenty equal stretches, with their exact normals.
inline std::string circleTabs(const std::string& id) {
    std::string out;
    for (int i = 0; i < 20; ++i) {
        const double fraction = (i + 0.5) / 20;
        const double angle = 2 * std::numbers::pi * fraction;
        out += "<HoldingTab><ParentEntityID>" + id + "</ParentEntityID><ParametricPoint>" + qv::formatGeneral(fraction, 17) +
               "</ParametricPoint><Normal><X>" + qv::formatGeneral(std::cos(angle), 17) + "</X><Y>" +
               qv::formatGeneral(std::sin(angle), 17) + "</Y></Normal><NormalInverted>false</NormalInverted></HoldingTab>";
    }
    return out;
}

// An 8 mm hole profiled inside with a 3 mm cutter: four tabs of the standard 6 mm would cover the whole tool
// ring, so switching its tabs on is refused.
inline constexpr const char* kHoleTooSmallForTabs =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CADFile units=\"Millimeters\"><layers><layer name=\"A\">"
    "<objects><circle id=\"1\" c=\"30,30,0\" d=\"8\"><mat m=\"Identity\"/></circle></objects></layer></layers>"
    "<parts><part Name=\"P\"><machineops><profile><Name>Otwór</Name><primitive><prim>1</prim></primitive>"
    "<InsideOutside state=\"Value\">Inside</InsideOutside><ToolDiameter state=\"Value\">3</ToolDiameter>"
    "<ToolNumber state=\"Value\">1</ToolNumber><ToolProfile state=\"Value\">EndMill</ToolProfile>"
    "<StockSurface state=\"Value\">0</StockSurface><TargetDepth state=\"Value\">-6</TargetDepth>"
    "<DepthIncrement state=\"Value\">1</DepthIncrement><ClearancePlane state=\"Value\">5</ClearancePlane>"
    "<CutFeedrate state=\"Value\">300</CutFeedrate><PlungeFeedrate state=\"Value\">100</PlungeFeedrate>"
    "<SpindleSpeed state=\"Value\">24000</SpindleSpeed><SpindleDirection state=\"Value\">CW</SpindleDirection>"
    "<WorkPlane state=\"Value\">XY</WorkPlane></profile></machineops></part></parts></CADFile>\n";

}  // namespace qv::test
