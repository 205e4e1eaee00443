// The number text of G-code.
#include "document/NcNumber.h"

#include "document/NumberText.h"

namespace qv {

std::string ncNumber(double value) {
    std::string s = formatFixed(value, 7);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace qv
