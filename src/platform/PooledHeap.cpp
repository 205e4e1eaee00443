// A heap for the many small blocks of a document tree: size classes in one reserved address range
// backed by huge pages, with a free list per thread.
//
// A large project is millions of blocks of a few sizes. Taken from the system allocator, a fresh process
// meets every one of its new 4 KiB pages with a page fault, which costs more than building the tree.
// Here the blocks come from one address range reserved at start and advised for huge pages, so a fresh
// process takes one fault per 2 MiB; freed blocks stay in their size class for the next document.
#include "platform/PooledHeap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace qv::pooled {

namespace {

constexpr std::size_t kAlign = 8;
constexpr std::size_t kClasses = maxPooledSize / kAlign;
// Blocks of one class are cut from spans of 64 KiB; the span's class is kept in a table.
constexpr unsigned kSpanShift = 16;
constexpr std::size_t kSpanBytes = std::size_t{1} << kSpanShift;
// Address space only: pages are backed when first written. A heap that fills it goes on with the system
// allocator.
constexpr std::size_t kReserveBytes = std::size_t{16} << 30;
constexpr std::size_t kSpans = kReserveBytes >> kSpanShift;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

struct FreeBlock {
    FreeBlock* next;
};

std::size_t classOf(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kAlign; }
std::size_t classBytes(std::size_t sizeClass) { return (sizeClass + 1) * kAlign; }
// Blocks moved at once between a thread and the shared list of their class: about 16 KiB.
std::size_t batchOf(std::size_t sizeClass) {
    const std::size_t blocks = (std::size_t{16} << 10) / classBytes(sizeClass);
    return blocks < 32 ? 32 : blocks;
}

// A run of free blocks linked through their first word; the last block's link is null.
struct Chain {
    FreeBlock* first;
    FreeBlock* last;
    std::size_t count;
};

// The blocks of a class that no thread holds, kept as the chains threads passed on, so that a chain
// moves in one step instead of a walk through blocks that are far apart.
struct SharedList {
    std::mutex mutex;
    std::vector<Chain> chains;
};

struct Heap {
    char* base = nullptr;
    std::mutex spanMutex;
    std::size_t usedSpans = 0;
    // The class of every span handed out; written before any block of the span leaves the heap.
    unsigned char spanClass[kSpans] = {};
    SharedList shared[kClasses];
};

// Set once, before main, by available(); null means every call goes to the system allocator. Never
// destroyed: blocks may be freed by destructors that run after this file's.
Heap* gHeap = nullptr;

// A thread's own free blocks per class. Trivially destructible so that it can be read after the
// thread's destructors ran; from then on the thread goes straight to the shared lists.
struct ThreadCache {
    FreeBlock* head[kClasses];
    std::size_t count[kClasses];
    bool registered;
    bool retired;
};
thread_local ThreadCache tCache{};

void pushShared(std::size_t sizeClass, const Chain& chain) {
    SharedList& list = gHeap->shared[sizeClass];
    std::lock_guard lock(list.mutex);
    auto joinNewest = [&] {
        Chain& newest = list.chains.back();
        chain.last->next = newest.first;
        newest.first = chain.first;
        newest.count += chain.count;
    };
    // A block freed after its thread ended joins the newest chain instead of making a chain of one.
    if (chain.count == 1 && !list.chains.empty()) return joinNewest();
    try {
        list.chains.push_back(chain);
    } catch (const std::bad_alloc&) {
        // No memory for the list itself: the chain joins the newest one; without one its blocks are lost.
        if (!list.chains.empty()) joinNewest();
    }
}

// The newest chain of the class; empty when there is none.
Chain popShared(std::size_t sizeClass) {
    SharedList& list = gHeap->shared[sizeClass];
    std::lock_guard lock(list.mutex);
    if (list.chains.empty()) return {nullptr, nullptr, 0};
    const Chain chain = list.chains.back();
    list.chains.pop_back();
    return chain;
}

// Hands the thread's blocks back to the shared lists when the thread ends.
void retireThread() {
    ThreadCache& cache = tCache;
    for (std::size_t c = 0; c < kClasses; ++c) {
        FreeBlock* first = cache.head[c];
        if (!first) continue;
        FreeBlock* last = first;
        while (last->next) last = last->next;
        pushShared(c, {first, last, cache.count[c]});
        cache.head[c] = nullptr;
        cache.count[c] = 0;
    }
    cache.retired = true;
}

struct ThreadRetirer {
    ~ThreadRetirer() { retireThread(); }
};

// A new span for the class, or null when the reserved range is used up.
char* takeSpan(std::size_t sizeClass) {
    std::lock_guard lock(gHeap->spanMutex);
    if (gHeap->usedSpans == kSpans) return nullptr;
    const std::size_t span = gHeap->usedSpans++;
    gHeap->spanClass[span] = static_cast<unsigned char>(sizeClass);
    return gHeap->base + (span << kSpanShift);
}

// A new span of the class cut into a chain of blocks, the lowest address first; empty when the reserved
// range is used up.
Chain cutSpan(std::size_t sizeClass) {
    char* span = takeSpan(sizeClass);
    if (!span) return {nullptr, nullptr, 0};
    const std::size_t size = classBytes(sizeClass);
    const std::size_t blocks = kSpanBytes / size;
    for (std::size_t i = 0; i + 1 < blocks; ++i)
        reinterpret_cast<FreeBlock*>(span + i * size)->next = reinterpret_cast<FreeBlock*>(span + (i + 1) * size);
    auto* last = reinterpret_cast<FreeBlock*>(span + (blocks - 1) * size);
    last->next = nullptr;
    return {reinterpret_cast<FreeBlock*>(span), last, blocks};
}

// One block of the class for a thread whose own list is empty: from a shared chain, else from a new span,
// else from the system allocator.
void* refill(std::size_t sizeClass) {
    ThreadCache& cache = tCache;
    if (!cache.registered && !cache.retired) {
        cache.registered = true;
        static thread_local ThreadRetirer retirer;
        (void)retirer;
    }
    Chain chain = popShared(sizeClass);
    if (!chain.first) chain = cutSpan(sizeClass);
    if (!chain.first) return std::malloc(classBytes(sizeClass));
    FreeBlock* block = chain.first;
    if (cache.retired) {
        // A thread past its end keeps nothing: the rest goes back.
        if (chain.count > 1) pushShared(sizeClass, {block->next, chain.last, chain.count - 1});
        return block;
    }
    cache.head[sizeClass] = block->next;
    cache.count[sizeClass] = chain.count - 1;
    return block;
}

Heap* createHeap() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers check only the system allocator's blocks.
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

std::size_t classOfBlock(const void* block) {
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(block) - gHeap->base);
    return gHeap->spanClass[offset >> kSpanShift];
}

}  // namespace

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

void* allocate(std::size_t bytes) {
    if (!gHeap || bytes > maxPooledSize) return std::malloc(bytes);
    const std::size_t sizeClass = classOf(bytes);
    ThreadCache& cache = tCache;
    if (FreeBlock* block = cache.head[sizeClass]) {
        // Freed blocks lie far apart: the next one's link is fetched while the caller fills this one.
        cache.head[sizeClass] = block->next;
        __builtin_prefetch(block->next, 1);
        --cache.count[sizeClass];
        return block;
    }
    return refill(sizeClass);
}

void release(void* block) {
    if (!block) return;
    if (!owns(block)) {
        std::free(block);
        return;
    }
    const std::size_t sizeClass = classOfBlock(block);
    auto* freed = static_cast<FreeBlock*>(block);
    ThreadCache& cache = tCache;
    if (cache.retired) {
        freed->next = nullptr;
        pushShared(sizeClass, {freed, freed, 1});
        return;
    }
    freed->next = cache.head[sizeClass];
    cache.head[sizeClass] = freed;
    // A thread that frees what others built passes the surplus on, so its list stays bounded.
    const std::size_t batch = batchOf(sizeClass);
    if (++cache.count[sizeClass] < 4 * batch) return;
    FreeBlock* last = freed;
    for (std::size_t i = 1; i < batch; ++i) last = last->next;
    cache.head[sizeClass] = last->next;
    cache.count[sizeClass] -= batch;
    last->next = nullptr;
    pushShared(sizeClass, {freed, last, batch});
}

void* reallocate(void* block, std::size_t bytes) {
    if (!block) return allocate(bytes);
    if (!owns(block)) return std::realloc(block, bytes);
    const std::size_t held = classBytes(classOfBlock(block));
    if (bytes <= held) return block;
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
