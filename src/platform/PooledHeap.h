// A heap for the many small blocks of a document tree: each thread cuts blocks in turn from its own span
// of one reserved address range backed by huge pages; a span whose blocks are all freed is used again.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace qv::pooled {

// Blocks up to this size come from the spans; larger ones from the system allocator.
inline constexpr std::size_t maxPooledSize = 512;
// The room a thread cuts its blocks from before it takes the next span.
inline constexpr std::size_t spanBytes = std::size_t{256} << 10;

// The malloc family over the pooled heap. Blocks are 8-byte aligned (enough for every structure the
// XML library keeps). free and realloc also take blocks of the system allocator (and pass them to it),
// so the heap may be put in place after some blocks were already handed out. The room of freed blocks is
// used again once every block of their span is freed, and never returned to the system; a block may be
// freed on any thread.
void* allocate(std::size_t bytes);
void release(void* block);
void* reallocate(void* block, std::size_t bytes);
char* duplicate(const char* text);

// True when the address range could be reserved; without it every call goes to the system allocator.
// The first call sets the heap up (and tells the system allocator to keep blocks up to 32 MiB in its
// own heap and to keep up to 128 MiB free at its top, which its large buffers then reuse).
bool available();

// A large buffer cut from whole fresh spans (bytes rounded up to spans), or null when the heap is not
// available or has no room. releaseSpans gives its spans back for blocks: a buffer that lives while a
// tree is built lends the memory it has backed to the tree's blocks afterwards.
void* allocateSpans(std::size_t bytes);
void releaseSpans(void* buffer, std::size_t bytes);

// Whether this build runs under a sanitizer, which then sees every block: the heap is never available.
bool sanitized();

// Whether the block lies in the pooled range (a block of the system allocator does not).
bool owns(const void* block);

// Where this thread's next `bytes` of blocks will lie beyond the room it can use again (the rest of its
// span and the spans emptied for reuse): the fresh spans after those handed out so far, as [first,
// first + size). Empty when that room suffices or the heap is not available. A hint for backing the
// memory ahead of time; other threads may take some of those spans first.
std::pair<const void*, std::size_t> upcoming(std::size_t bytes);

// An allocator of large buffers (a megabyte and more) from allocateSpans, else from the system.
template <class T>
struct SpanAllocator {
    using value_type = T;
    SpanAllocator() = default;
    template <class U>
    SpanAllocator(const SpanAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (n * sizeof(T) >= (std::size_t{1} << 20))
            if (void* buffer = allocateSpans(n * sizeof(T))) return static_cast<T*>(buffer);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        if (owns(p)) releaseSpans(p, n * sizeof(T));
        else std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const SpanAllocator<U>&) const { return true; }
};

}  // namespace qv::pooled
