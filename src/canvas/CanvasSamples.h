// Every shape's outline sampled once per document revision into one flat array, under a point budget.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace qv {

class Shape;

// The drawn outlines of a list of shapes (Shape::sampled, in drawing mm), as x, y, z float triples, one
// run per shape in list order. A crafted drawing cannot exhaust memory: when every arc at full detail could
// exceed the budget, arcs and circles get fewer segments (never fewer than 2), so the whole stays about
// within the budget.
class CanvasSamples {
public:
    static constexpr size_t defaultBudget = 20'000'000;

    CanvasSamples() = default;
    explicit CanvasSamples(const std::vector<Shape>& shapes, size_t budget = defaultBudget);

    // Shapes sampled (the length of the list given).
    size_t shapeCount() const { return offsets_.empty() ? 0 : offsets_.size() - 1; }
    // The outline of shape i: 3 floats per point.
    std::span<const float> outline(size_t i) const {
        return std::span<const float>(xyz_).subspan(3 * offsets_[i], 3 * (offsets_[i + 1] - offsets_[i]));
    }
    size_t pointCount() const { return xyz_.size() / 3; }
    // The segment bound every arc was sampled with.
    int arcSegments() const { return arcSegments_; }

private:
    std::vector<float> xyz_;
    std::vector<size_t> offsets_;  // point index of each shape's first point, and the total at the end
    int arcSegments_ = 10000;
};

}  // namespace qv
