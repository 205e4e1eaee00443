// A language's table, loaded from the sources, for the length of one test; the language before it again
// afterwards (Polish, or the language a widget test class runs in).
#pragma once

#include <filesystem>
#include <string>

#include "platform/Loc.h"

namespace qv::test {

inline std::filesystem::path languageTables() { return std::filesystem::path(QUORVANE_SOURCE_RESOURCES) / "Jezyki"; }

class LanguageScope {
public:
    explicit LanguageScope(const std::string& code) : before_(Loc::code()) { Loc::load(code, languageTables()); }
    ~LanguageScope() {
        if (before_ == "pl") Loc::load("pl", std::nullopt);
        else Loc::load(before_, languageTables());
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    std::string before_;
};

}  // namespace qv::test
