// The numeric order of object ids.
#include "document/IDOrder.h"

#include <limits>

#include "document/NumberText.h"

namespace qv {

long long numericIDNumber(std::string_view id) {
    return parseInteger(id).value_or(std::numeric_limits<long long>::max());
}

bool numericIDOrder(std::string_view a, std::string_view b) {
    const long long na = numericIDNumber(a);
    const long long nb = numericIDNumber(b);
    if (na != nb) return na < nb;
    return a < b;  // byte order of UTF-8 is code point order
}

}  // namespace qv
