// Link constraints between objects: point and segment references, the rows each link imposes on its
// dependent's translation, and the propagation that moves dependents until every link holds.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "document/V.h"

namespace qv {

class Project;

inline constexpr std::string_view linkCycleMessage = "Więzy między obiektami tworzą cykl (A zależy od B, a B od A).";

// Whether the first non-empty ":"-piece of the key is a link-constraint kind.
bool isLinkConstraintKey(std::string_view key);

// A point of an object in drawing coordinates (z 0): "c" its centre, "v<n>" vertex n, "a<n>" the centre
// of the arc that starts at vertex n; none when the object, its matrix or the point is missing.
std::optional<V> pointRef(const Project& project, const std::string& id, std::string_view reference);

// The drawing end points of straight segment `index` of an object; none when it is missing or curved.
std::optional<std::pair<V, V>> segmentLine(const Project& project, const std::string& id, long long index);

// For every object with driving link markers, the ids of the other objects they name (never itself).
std::map<std::string, std::set<std::string>> linkDependencies(const Project& project);

// Moves dependents (each only translated, in dependency order) until every link and driven link
// dimension holds. Throws CAMError on a cycle (before anything moves) and on links that no translation
// satisfies; every object it moved is then put back before the error leaves.
void propagateLinks(Project& project);

// After an edit that placed the object: propagates the links and refuses the edit (CAMError) when that
// moves the object itself, naming the object it depends on ("Obiekt #<id> zależy od obiektu #<other> …"):
// a typed value the links would undo is never kept in silence. Objects that depend on it follow as usual.
void requireKeptByLinks(Project& project, const std::string& id);

// Validates and stores one link constraint on the dependent: tried and propagated on a scratch copy,
// then every object the trial changed is copied into the project. Throws CAMError; a refusal leaves the
// document as it was.
void addLinkConstraint(Project& project, const std::string& dependent, const std::string& key);

}  // namespace qv
