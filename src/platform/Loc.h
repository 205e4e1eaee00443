// The translation layer: interface texts are written in Polish and translated when shown.
#pragma once

#include <string>
#include <string_view>

namespace qv::Loc {

// The current language code ("pl" until another language is loaded).
std::string code();

// The text in the current language; Polish texts are returned unchanged.
std::string t(std::string_view polish);

}  // namespace qv::Loc
