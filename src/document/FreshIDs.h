// Ids for new drawing objects: the smallest positive integers that no object uses, in increasing order.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "document/Shape.h"

namespace qv {

// Takes the ids of the given shapes once; every next() returns the decimal text of the smallest positive
// integer not yet taken and takes it. Only exact decimal texts collide ("01" and "a" leave 1 free).
class FreshIDs {
public:
    explicit FreshIDs(const std::vector<Shape>& shapes) {
        taken_.reserve(shapes.size());
        for (const Shape& shape : shapes) taken_.insert(shape.id());
    }

    std::string next() {
        std::string id = std::to_string(counter_);
        while (taken_.contains(id)) id = std::to_string(++counter_);
        ++counter_;
        taken_.insert(id);
        return id;
    }

private:
    std::unordered_set<std::string> taken_;
    long long counter_ = 1;
};

}  // namespace qv
