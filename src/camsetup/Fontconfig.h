// What every fontconfig query here shares: one lock, and strings passed as unsigned bytes.
#pragma once

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace qv {

// Fontconfig's configuration is process-wide; every query goes through this lock.
inline std::mutex& fontconfigLock() {
    static std::mutex m;
    return m;
}

inline const FcChar8* fcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

}  // namespace qv
