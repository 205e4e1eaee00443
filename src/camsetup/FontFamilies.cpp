// Font families through fontconfig.
#include "camsetup/FontFamilies.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>

#include "camsetup/Fontconfig.h"

namespace qv {

// Queries fontconfig for family names and picks the entry of a list to preselect. The two query
// functions hold fontconfigLock() for their whole run, and as that mutex is not recursive, neither
// may be called with it held. Names are copied into std::string before the fontconfig object that
// owns them is destroyed. The last function touches no fontconfig state: it works on a list and a
// matched name already fetched.
std::vector<std::string> installedFontFamilies() {
    std::lock_guard guard(fontconfigLock());
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // The set both removes duplicates, since a family has one font per weight or slant, and gives
    // the sorted order of the result.
    std::set<std::string> families;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            // The first family name of a font is its own; later ones are translations.
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                families.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    return {families.begin(), families.end()};
}

std::optional<std::string> matchedFontFamily(std::string_view name) {
    std::lock_guard guard(fontconfigLock());
    if (!FcInit()) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, fcText(std::string(name)));
    // bestFont destroys the pattern even when it finds nothing, so no path here may destroy it
    // again.
    FcPattern* font = bestFont(pattern);
    if (!font) return std::nullopt;
    std::optional<std::string> family;
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &value) == FcResultMatch && value)
        family = reinterpret_cast<const char*>(value);
    FcPatternDestroy(font);
    return family;
}

std::optional<size_t> preferredFontFamily(const std::vector<std::string>& families, std::string_view name,
                                          const std::optional<std::string>& matched) {
    if (families.empty()) return std::nullopt;
    const std::string matchedName = matched.value_or(std::string());
    // With families {"Arial", "Lato"}, name "Foo" and matched "Lato", the first pass finds nothing
    // and the second returns 1; with no match given, the empty name is skipped and the result is
    // 0.
    for (const std::string_view wanted : {name, std::string_view(matchedName)}) {
        if (wanted.empty()) continue;
        const auto found = std::find(families.begin(), families.end(), wanted);
        if (found != families.end()) return static_cast<size_t>(found - families.begin());
    }
    return 0;
}

}  // namespace qv
