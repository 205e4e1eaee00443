// Constraint, link and dimension marker keys that name another object.
#include "document/LinkKeys.h"

#include <vector>

#include "document/Project.h"
#include "document/TextList.h"

namespace qv {

// Finds the id of the other object inside a marker key, trying the centre-distance prefixes first
// and then the colon-separated link-constraint form.
const std::unordered_set<std::string>& linkConstraintNames() {
    static const std::unordered_set<std::string> names = {"lcoin", "lconc", "lhor", "lver", "lonl"};
    return names;
}

std::optional<std::string> Project::linkAnchor(std::string_view key) {
    // The size test rejects a bare prefix: "link:" alone names no object.
    for (std::string_view prefix : {"link:", "hlink:", "vlink:"})
        if (key.starts_with(prefix) && key.size() > prefix.size()) return std::string(key.substr(prefix.size()));
    return std::nullopt;
}

std::optional<std::string> linkedObject(std::string_view key) {
    if (auto anchor = Project::linkAnchor(key)) return anchor;
    std::vector<std::string_view> pieces;
    // Empty pieces are dropped before counting, so "lcoin::12" still names 12, while "lcoin:" has
    // one piece and names nothing.
    for (std::string_view piece : splitKeepingEmpty(key, ':'))
        if (!piece.empty()) pieces.push_back(piece);
    if (pieces.size() >= 2 && linkConstraintNames().contains(std::string(pieces[0]))) return std::string(pieces[1]);
    return std::nullopt;
}

}  // namespace qv
