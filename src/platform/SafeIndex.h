// Looking up a list element by an index that may be out of range, as a pop-up's selected index can be.
#pragma once

#include <optional>
#include <vector>

namespace qv {

// The element at the index, or none when the index is negative or not below the count.
template <class T>
std::optional<T> safeElement(const std::vector<T>& items, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= items.size()) return std::nullopt;
    return items[static_cast<size_t>(index)];
}

}  // namespace qv
