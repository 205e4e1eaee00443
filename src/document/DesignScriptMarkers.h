// The comment markers of the project script, its last output and the operations it made.
#pragma once

#include <string_view>

namespace qv::DesignScript {

// Prefix of the stored script on the root (ends in one blank); fields path, b64.
inline constexpr std::string_view scriptMarker = "Quorvane.Script.v1 ";
// Prefix of the last run's output record on the root (ends in one blank); fields shapes, models,
// extrudes, vcarve.
inline constexpr std::string_view outMarker = "Quorvane.ScriptOut.v1 ";
// Whole text of the tag comment of an operation made by a script (no blank, no fields).
inline constexpr std::string_view opMarker = "Quorvane.ScriptOp.v1";

}  // namespace qv::DesignScript
