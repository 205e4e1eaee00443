// A language's table, loaded from the sources, for the length of one test; Polish again afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "platform/Loc.h"

namespace qv::test {

inline std::filesystem::path languageTables() { return std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki"; }

class LanguageScope {
public:
    explicit LanguageScope(const std::string& code) { Loc::load(code, languageTables()); }
    ~LanguageScope() { Loc::load("pl", std::nullopt); }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
};

}  // namespace qv::test
