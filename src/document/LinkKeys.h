// Constraint, link and dimension marker comments on shapes: the prefix, and the keys that name another
// object (link constraints and centre-distance dimensions).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qv {

// The beginning of every constraint, link and dimension marker comment.
inline constexpr std::string_view dimensionPrefix = "VorelCAM.Dimension.v1:";

// The five link-constraint kinds: "lcoin", "lconc", "lhor", "lver", "lonl".
const std::unordered_set<std::string>& linkConstraintNames();

// The key of a marker comment text when it is made only of ASCII letters, digits and ":" (the text
// after the prefix up to the first ";"); none for other comments. Keys with other letters are not
// recognised here.
std::optional<std::string> plainMarkerKey(std::string_view commentText);

// The other object a key refers to: the anchor of a centre-distance key, or the second piece of a
// link-constraint key ("lcoin:12:v2:v0" names 12); none for every other key.
std::optional<std::string> linkedObject(std::string_view key);

}  // namespace qv
