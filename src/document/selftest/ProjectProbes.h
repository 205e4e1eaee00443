// Readers of a project and of program text that several self-test suites share.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "document/Project.h"
#include "document/V.h"

namespace qv {

// The vertices of a drawing object; none when the project has no object of that id.
inline std::vector<V> verticesOf(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    return shape ? shape->vertices() : std::vector<V>();
}

// The ids of every drawing object of the project.
inline std::set<std::string> allIDs(const Project& project) {
    const std::vector<std::string> ids = project.shapeIDs();
    return {ids.begin(), ids.end()};
}

// How often part occurs in text, counting occurrences that do not overlap.
inline size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + part.size())) ++count;
    return count;
}

}  // namespace qv
