// The translation layer: interface texts are written in Polish and translated when shown.
#include "platform/Loc.h"

#include <mutex>

namespace qv::Loc {

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

std::string& currentCode() {
    static std::string c = "pl";
    return c;
}

}  // namespace

std::string code() {
    std::lock_guard guard(lock());
    return currentCode();
}

std::string t(std::string_view polish) {
    // No table is loaded for Polish: every text stays as written.
    return std::string(polish);
}

}  // namespace qv::Loc
