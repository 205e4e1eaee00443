// The order of object ids wherever ids are sorted independently of the order of selection.
#pragma once

#include <string_view>

namespace qv {

// Whether id a comes before id b: ids are read as whole signed decimal integers (an id that does not
// read, overflows or is empty counts as the largest integer) and smaller numbers come first; equal
// numbers fall back to comparing the texts by code points. "2" < "10" < "x", "007" < "7"; an id never
// comes before itself. A strict weak order, usable with std::sort.
bool numericIDOrder(std::string_view a, std::string_view b);
// The number an id is ordered by in numericIDOrder: sorting many ids by (number, text) reads each once.
long long numericIDNumber(std::string_view id);

}  // namespace qv
