// The comment marker of stored V-carve jobs.
#pragma once

#include <string_view>

namespace qv::VCarveMarker {

// Prefix of a V-carve job comment on the root (ends in one blank); fields id, ids, tool, angle, dia,
// max, down, step, feed, plunge, spindle, clear, on, name.
inline constexpr std::string_view job = "Quorvane.VCarve.v1 ";

}  // namespace qv::VCarveMarker
