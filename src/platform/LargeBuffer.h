// Large output buffers: backing them with huge pages before they are filled.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages. Meant for a
// buffer of many megabytes that was reserved and not yet written: filling it then takes one page fault
// per 2 MiB instead of one per 4 KiB, which on some machines costs more than writing the bytes. Only
// advice: the contents and the result never change, and buffers below 4 MiB are left alone.
void adviseHugePages(const void* data, std::size_t bytes);

// Reserves room for `capacity` bytes (or elements) and advises huge pages for it.
inline void reserveLarge(std::string& s, std::size_t capacity) {
    s.reserve(capacity);
    adviseHugePages(s.data(), s.capacity());
}
template <typename T>
void reserveLarge(std::vector<T>& v, std::size_t capacity) {
    v.reserve(capacity);
    adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

}  // namespace qv
