// Trim, extend, join and mirror: edits of drawing objects through their sketch primitives.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/V.h"

namespace qv {

class Project;

// What a trim at a point would do: the piece it removes and the pieces that stay (drawing coordinates,
// bulges on the vertices that start arcs), and whether the object is closed.
struct TrimPlan {
    std::vector<V> removed;
    std::vector<std::vector<V>> kept;
    bool closed = false;
};

// The trim of the object at a point (drawing coordinates); none for a missing or uneditable object.
// Changes nothing.
std::optional<TrimPlan> trimPlan(const Project& project, const std::string& id, const V& at);

// Cuts away the piece between the crossings around the point; the kept pieces become open polylines,
// the first under the object's id. Returns their ids (empty when the whole object was deleted).
std::vector<std::string> trim(Project& project, const std::string& id, const V& at);

// Lengthens the open end of a line or arc nearest the point until it meets other visible geometry.
void extend(Project& project, const std::string& id, const V& near);

// The join tolerance of the canvas command, mm.
inline constexpr double defaultJoinTolerance = 0.001;

// Chains open objects whose ends touch (within the tolerance, mm) into one polyline under the lowest
// id, closed when its ends meet; the other objects are deleted. Returns the joined object's id.
std::string join(Project& project, const std::set<std::string>& ids, double tolerance = defaultJoinTolerance);

// What a join writes: the id that stays, the ids that go, the joined vertices (drawing coordinates,
// bulges on the vertices that start arcs) and whether its ends met.
struct JoinPlan {
    std::string kept;
    std::set<std::string> removed;
    std::vector<V> vertices;
    bool closed = false;
};

// The vertex lists (in id order) chained as a join chains them: vertices and closed flag of the result,
// kept and removed left empty. Throws the join's refusal when a list cannot be reached.
JoinPlan chainVertexLists(const std::vector<std::vector<V>>& lists, double tolerance);

// The same chaining over lists laid end to end (list i is points[starts[i], starts[i + 1]), none empty):
// the joined vertices replace the contents of `vertices`; returns whether its ends met. Allocates
// nothing when `vertices` has room, so that many small chains can be joined in a row.
bool chainVertexRuns(std::span<const V> points, std::span<const size_t> starts, double tolerance,
                     std::vector<V>& vertices);

// The join of the objects, refused as join refuses it, without changing anything; tabParents are the
// project's saved holding-tab parents (savedTabParents), which a join must leave alone.
JoinPlan joinPlan(const Project& project, const std::set<std::string>& ids, double tolerance,
                  const std::unordered_set<std::string>& tabParents);

// Reflected copies of the objects about the line through a and b; returns the copies' ids in the
// document order of the sources. The sources stay; a refusal leaves the document unchanged.
std::vector<std::string> mirror(Project& project, const std::set<std::string>& ids, const V& a, const V& b);

}  // namespace qv
