// The numeric order of object ids.
#include "document/IDOrder.h"

#include <limits>

#include "document/NumberText.h"

namespace qv {

bool numericIDOrder(std::string_view a, std::string_view b) {
    constexpr long long largest = std::numeric_limits<long long>::max();
    const long long na = parseInteger(a).value_or(largest);
    const long long nb = parseInteger(b).value_or(largest);
    if (na != nb) return na < nb;
    return a < b;  // byte order of UTF-8 is code point order
}

}  // namespace qv
