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

// The best installed font for a pattern after the configured substitutions, or null; consumes the
// pattern. The caller destroys the font.
inline FcPattern* bestFont(FcPattern* pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return font;
}

inline const FcChar8* fcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

}  // namespace qv
