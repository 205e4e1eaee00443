// A heap for the many small blocks of a document tree: each thread cuts its blocks one after the other
// from its own span of one address range reserved at start and backed by huge pages.
//
// A large project is millions of small blocks. Taken from the system allocator, a fresh process meets
// every one of its new 4 KiB pages with a page fault, which costs more than building the tree. Here a
// fresh process takes one fault per 2 MiB. Blocks lie in the order they were asked for (an element next
// to its attributes and their text, as the parser makes them), so walking a tree walks memory forward.
// A freed block stays where it is; its span is counted, and a span whose blocks are all freed is used
// again from its start, the most recently emptied first.
#include "platform/PooledHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

// The sanitizers check only the system allocator's blocks, so under them every block goes there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_POOLED_HEAP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QV_POOLED_HEAP_SANITIZED 1
#endif
#endif

namespace qv::pooled {

namespace {

constexpr unsigned kSpanShift = 18;
static_assert(spanBytes == std::size_t{1} << kSpanShift);
// Address space only: pages are backed when first written. A heap that fills it goes on with the system
// allocator.
constexpr std::size_t kReserveBytes = std::size_t{16} << 30;
constexpr std::size_t kSpans = kReserveBytes >> kSpanShift;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Every block has one header word before it (its usable size) and starts on 8 bytes.
constexpr std::size_t kHeader = 8;
// Added to a span's count of live blocks while a thread cuts blocks from it, so that frees on other
// threads never see it empty.
constexpr std::uint32_t kCutting = std::uint32_t{1} << 31;
constexpr std::uint32_t kNoSpan = ~std::uint32_t{0};

std::size_t roundUp(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

struct Heap {
    char* base = nullptr;
    // Live blocks per span (plus kCutting while a thread cuts from it).
    std::atomic<std::uint32_t> live[kSpans];
    std::mutex mutex;
    std::size_t usedSpans = 0;     // spans ever handed out: [0, usedSpans)
    std::uint32_t emptied[kSpans];  // a stack of spans whose blocks are all freed
    std::size_t emptiedCount = 0;
};

// Set once, before main, by available(); null means every call goes to the system allocator. Never
// destroyed: blocks may be freed by destructors that run after this file's.
Heap* gHeap = nullptr;

// The span a thread cuts from: blocks go at `cursor`, up to `end`. Trivially destructible so that it can
// be read after the thread's destructors ran; from then on the thread takes blocks from the system.
struct ThreadSpan {
    char* cursor;
    char* end;
    std::uint32_t span;
    bool registered;
    bool retired;
};
thread_local ThreadSpan tSpan{nullptr, nullptr, kNoSpan, false, false};

char* spanStart(std::uint32_t span) { return gHeap->base + (static_cast<std::size_t>(span) << kSpanShift); }

std::uint32_t spanOf(const void* block) {
    return static_cast<std::uint32_t>(static_cast<std::size_t>(static_cast<const char*>(block) - gHeap->base) >> kSpanShift);
}

std::uint32_t& sizeOf(void* block) { return *reinterpret_cast<std::uint32_t*>(static_cast<char*>(block) - kHeader); }

void recycle(std::uint32_t span) {
    std::lock_guard lock(gHeap->mutex);
    gHeap->emptied[gHeap->emptiedCount++] = span;
}

// Gives up the thread's span: it is used again at once when none of its blocks is live.
void leaveSpan(ThreadSpan& t) {
    if (t.span == kNoSpan) return;
    const std::uint32_t span = t.span;
    t.span = kNoSpan;
    t.cursor = t.end = nullptr;
    if (gHeap->live[span].fetch_sub(kCutting, std::memory_order_acq_rel) == kCutting) recycle(span);
}

struct ThreadRetirer {
    ~ThreadRetirer() {
        ThreadSpan& t = tSpan;
        leaveSpan(t);
        t.retired = true;
    }
};

// A span to cut from: the most recently emptied one, else a new one; false when the range is used up.
bool enterSpan(ThreadSpan& t) {
    std::uint32_t span = kNoSpan;
    {
        std::lock_guard lock(gHeap->mutex);
        if (gHeap->emptiedCount > 0) {
            span = gHeap->emptied[--gHeap->emptiedCount];
        } else if (gHeap->usedSpans < kSpans) {
            span = static_cast<std::uint32_t>(gHeap->usedSpans++);
        }
    }
    if (span == kNoSpan) return false;
    // No block of the span is live and no other thread holds it, so nobody else reads the count now.
    gHeap->live[span].store(kCutting, std::memory_order_relaxed);
    t.span = span;
    t.cursor = spanStart(span);
    t.end = t.cursor + spanBytes;
    return true;
}

Heap* createHeap() {
#if defined(QV_POOLED_HEAP_SANITIZED)
    return nullptr;
#else
    void* range = ::mmap(nullptr, kReserveBytes + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(range);
    char* base = reinterpret_cast<char*>((start + kHugePage - 1) & ~(kHugePage - 1));
    // Refused advice (no transparent huge pages) leaves ordinary pages; nothing else changes.
    ::madvise(base, kReserveBytes, MADV_HUGEPAGE);
    Heap* heap = new (std::nothrow) Heap;
    if (!heap) {
        ::munmap(range, kReserveBytes + kHugePage);
        return nullptr;
    }
    heap->base = base;
    // With the trees here, the system heap no longer holds the freed room of earlier documents that its
    // large blocks (a document's bytes, a snapshot) used to reuse: it is told to keep blocks up to 32 MiB
    // in its heap and to give back free memory at its top only above 128 MiB, so that each edit does not
    // map and fault its buffers afresh.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return heap;
#endif
}

}  // namespace

bool sanitized() {
#if defined(QV_POOLED_HEAP_SANITIZED)
    return true;
#else
    return false;
#endif
}

bool available() {
    static const bool ready = [] {
        gHeap = createHeap();
        return gHeap != nullptr;
    }();
    return ready;
}

bool owns(const void* block) {
    return gHeap && reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(gHeap->base) <
                        kReserveBytes;
}

void* allocateSpans(std::size_t bytes) {
    if (!gHeap || bytes == 0) return nullptr;
    const std::size_t count = (bytes + spanBytes - 1) >> kSpanShift;
    std::size_t first = 0;
    {
        std::lock_guard lock(gHeap->mutex);
        if (count > kSpans - gHeap->usedSpans) return nullptr;
        first = gHeap->usedSpans;
        gHeap->usedSpans += count;
    }
    // One live block per span: the buffer.
    for (std::size_t s = first; s < first + count; ++s) gHeap->live[s].store(1, std::memory_order_relaxed);
    return spanStart(static_cast<std::uint32_t>(first));
}

void releaseSpans(void* buffer, std::size_t bytes) {
    if (!buffer) return;
    const std::uint32_t first = spanOf(buffer);
    const std::size_t count = (bytes + spanBytes - 1) >> kSpanShift;
    for (std::uint32_t s = first; s < first + count; ++s)
        if (gHeap->live[s].fetch_sub(1, std::memory_order_acq_rel) == 1) recycle(s);
}

std::pair<const void*, std::size_t> upcoming(std::size_t bytes) {
    if (!gHeap) return {};
    const ThreadSpan& t = tSpan;
    std::size_t reusable = t.span == kNoSpan ? 0 : static_cast<std::size_t>(t.end - t.cursor);
    std::lock_guard lock(gHeap->mutex);
    reusable += gHeap->emptiedCount * spanBytes;
    if (bytes <= reusable) return {};
    const std::size_t used = gHeap->usedSpans * spanBytes;
    const std::size_t fresh = std::min(bytes - reusable, kReserveBytes - used);
    if (fresh == 0) return {};
    return {gHeap->base + used, fresh};
}

void* allocate(std::size_t bytes) {
    if (!gHeap || bytes > maxPooledSize) return std::malloc(bytes);
    ThreadSpan& t = tSpan;
    if (t.retired) return std::malloc(bytes);
    const std::size_t size = roundUp(bytes == 0 ? 1 : bytes);
    if (static_cast<std::size_t>(t.end - t.cursor) < kHeader + size) {
        if (t.span != kNoSpan && gHeap->live[t.span].load(std::memory_order_acquire) == kCutting) {
            // Every block cut from the span was freed: it starts over.
            t.cursor = spanStart(t.span);
        } else {
            if (!t.registered) {
                t.registered = true;
                static thread_local ThreadRetirer retirer;
                (void)retirer;
            }
            leaveSpan(t);
            if (!enterSpan(t)) return std::malloc(bytes);
        }
    }
    char* block = t.cursor + kHeader;
    t.cursor = block + size;
    sizeOf(block) = static_cast<std::uint32_t>(size);
    gHeap->live[t.span].fetch_add(1, std::memory_order_relaxed);
    return block;
}

void release(void* block) {
    if (!block) return;
    if (!owns(block)) {
        std::free(block);
        return;
    }
    const std::uint32_t span = spanOf(block);
    ThreadSpan& t = tSpan;
    // The newest block of the thread's own span gives its room back at once (a short-lived buffer).
    if (span == t.span && static_cast<char*>(block) + sizeOf(block) == t.cursor) t.cursor = static_cast<char*>(block) - kHeader;
    if (gHeap->live[span].fetch_sub(1, std::memory_order_acq_rel) == 1) recycle(span);
}

void* reallocate(void* block, std::size_t bytes) {
    if (!block) return allocate(bytes);
    if (!owns(block)) return std::realloc(block, bytes);
    const std::size_t held = sizeOf(block);
    if (bytes <= held) return block;
    ThreadSpan& t = tSpan;
    // The newest block of the thread's own span grows where it is when the span has the room.
    if (spanOf(block) == t.span && static_cast<char*>(block) + held == t.cursor && bytes <= maxPooledSize &&
        roundUp(bytes) <= static_cast<std::size_t>(t.end - static_cast<char*>(block))) {
        sizeOf(block) = static_cast<std::uint32_t>(roundUp(bytes));
        t.cursor = static_cast<char*>(block) + roundUp(bytes);
        return block;
    }
    void* moved = allocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, held);
    release(block);
    return moved;
}

char* duplicate(const char* text) {
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocate(bytes));
    if (copy) std::memcpy(copy, text, bytes);
    return copy;
}

}  // namespace qv::pooled
