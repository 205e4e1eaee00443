// Every shape's outline sampled once per document revision into one flat array, under a point budget, with
// the per-shape facts a repaint needs (id, colour, hidden flag, matrix, kind) read out of the XML once.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/Color.h"
#include "document/Matrix.h"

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

    // What a repaint reads of shape i, taken from the shape when sampled.
    enum class Kind : unsigned char { outline, points, entity };
    const std::string& id(size_t i) const { return ids_[i]; }
    const Color& color(size_t i) const { return colors_[i]; }
    bool hidden(size_t i) const { return hidden_[i] != 0; }
    const std::optional<Matrix>& matrix(size_t i) const { return matrices_[i]; }
    Kind kind(size_t i) const { return kinds_[i]; }

private:
    std::vector<float> xyz_;
    std::vector<size_t> offsets_;  // point index of each shape's first point, and the total at the end
    int arcSegments_ = 10000;
    std::vector<std::string> ids_;
    std::vector<Color> colors_;
    std::vector<unsigned char> hidden_;
    std::vector<std::optional<Matrix>> matrices_;
    std::vector<Kind> kinds_;
};

}  // namespace qv
