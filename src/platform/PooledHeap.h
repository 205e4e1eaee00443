// A heap for the many small blocks of a document tree: size classes in one reserved address range
// backed by huge pages, with a free list per thread.
#pragma once

#include <cstddef>

namespace qv::pooled {

// Blocks up to this size come from the size classes; larger ones from the system allocator.
inline constexpr std::size_t maxPooledSize = 512;

// The malloc family over the pooled heap. Blocks are 8-byte aligned (enough for every structure the
// XML library keeps). free and realloc also take blocks of the system allocator (and pass them to it),
// so the heap may be put in place after some blocks were already handed out. Blocks freed here are kept
// for reuse and never returned to the system; a block may be freed on any thread.
void* allocate(std::size_t bytes);
void release(void* block);
void* reallocate(void* block, std::size_t bytes);
char* duplicate(const char* text);

// True when the address range could be reserved; without it every call goes to the system allocator.
// The first call sets the heap up (and tells the system allocator to keep blocks up to 32 MiB in its
// own heap and to keep up to 128 MiB free at its top, which its large buffers then reuse).
bool available();

// Whether the block lies in the pooled range (a block of the system allocator does not).
bool owns(const void* block);

}  // namespace qv::pooled
