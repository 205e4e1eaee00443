// The program's name and version as the project files and programs it writes name it.
#pragma once

#include <string_view>

// "Quorvane 0.5": the version comes from the build.
#define QV_PROGRAM_BANNER "Quorvane " QUORVANE_VERSION

namespace qv {

inline constexpr std::string_view programBanner = QV_PROGRAM_BANNER;

}  // namespace qv
