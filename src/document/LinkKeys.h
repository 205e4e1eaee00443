// Constraint, link and dimension marker keys that name another object (link constraints and
// centre-distance dimensions).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace qv {

// The five link-constraint kinds: "lcoin", "lconc", "lhor", "lver", "lonl".
const std::unordered_set<std::string>& linkConstraintNames();

// The other object a key refers to: the anchor of a centre-distance key, or the second piece of a
// link-constraint key ("lcoin:12:v2:v0" names 12); none for every other key.
std::optional<std::string> linkedObject(std::string_view key);

}  // namespace qv
