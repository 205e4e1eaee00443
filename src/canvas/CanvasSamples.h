// Every shape's outline sampled once per document revision into one flat array, under a point budget, with
// the per-shape facts a repaint needs (id, colour, hidden flag, matrix, kind) read out of the XML once.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/Color.h"
#include "document/Matrix.h"
#include "document/V.h"

namespace qv {

class CanvasTextCache;
class Shape;

// One connected path of drawn points: x, y, z float triples that are offsets from the run's own origin
// (drawing mm, double), so a shape far from the drawing's zero keeps the precision of its own size rather
// than that of its distance from zero.
struct CanvasRun {
    std::span<const float> xyz;  // 3 floats per point, offsets from origin
    V origin;

    size_t size() const { return xyz.size() / 3; }
    bool empty() const { return xyz.empty(); }
    // Point k in drawing mm.
    V operator[](size_t k) const {
        return V(origin.x + xyz[3 * k], origin.y + xyz[3 * k + 1], origin.z + xyz[3 * k + 2]);
    }
};

// The drawn outlines of a list of shapes (Shape::sampled, in drawing mm), as float offsets from a double
// origin per run (CanvasRun): an ordinary shape is one run, a text object one closed run per outline ring
// (or its box). A crafted
// drawing cannot exhaust memory: when every arc at full detail could exceed the budget, arcs and circles
// get fewer segments (never fewer than 2), so the whole stays about within the budget; text objects are
// held to the text cache's cap of outlined bytes.
class CanvasSamples {
public:
    static constexpr size_t defaultBudget = 20'000'000;

    CanvasSamples() = default;
    // Text objects are laid out through the cache (kept by the caller so that outlines are built once);
    // without one, through a cache of this call only.
    explicit CanvasSamples(const std::vector<Shape>& shapes, size_t budget = defaultBudget,
                           CanvasTextCache* texts = nullptr);

    // Shapes sampled (the length of the list given).
    size_t shapeCount() const { return shapeRuns_.empty() ? 0 : shapeRuns_.size() - 1; }
    // The points of shape i, all runs together.
    size_t pointCount(size_t i) const { return runStarts_[shapeRuns_[i + 1]] - runStarts_[shapeRuns_[i]]; }
    // The runs of shape i; each is one connected path, a closed one ending on its first point.
    size_t runCount(size_t i) const { return shapeRuns_[i + 1] - shapeRuns_[i]; }
    CanvasRun run(size_t i, size_t r) const {
        const size_t k = shapeRuns_[i] + r;
        return CanvasRun{points(runStarts_[k], runStarts_[k + 1]), runOrigins_[k]};
    }
    // Visits every point of shape i in drawing mm, run after run.
    template <class Visit>
    void eachPoint(size_t i, Visit&& visit) const {
        for (size_t r = 0; r < runCount(i); ++r) {
            const CanvasRun points = run(i, r);
            for (size_t k = 0; k < points.size(); ++k) visit(points[k]);
        }
    }
    size_t pointCount() const { return xyz_.size() / 3; }
    // The segment bound every arc was sampled with.
    int arcSegments() const { return arcSegments_; }

    // What a repaint reads of shape i, taken from the shape when sampled.
    enum class Kind : unsigned char { outline, points, entity, text };
    const std::string& id(size_t i) const { return ids_[i]; }
    const Color& color(size_t i) const { return colors_[i]; }
    bool hidden(size_t i) const { return hidden_[i] != 0; }
    bool closed(size_t i) const { return closed_[i] != 0; }
    const std::optional<Matrix>& matrix(size_t i) const { return matrices_[i]; }
    Kind kind(size_t i) const { return kinds_[i]; }

    // A text object drawn as a box with its string: the box's corners (bottom-left, bottom-right,
    // top-right, top-left, drawing mm) and the string. Its run is the box's outline.
    struct TextBox {
        std::array<V, 4> corners;
        std::string text;
    };
    // The box of shape i; null unless it is a text object drawn as one.
    const TextBox* textBox(size_t i) const {
        const auto found = textBoxes_.find(i);
        return found == textBoxes_.end() ? nullptr : &found->second;
    }

private:
    std::span<const float> points(size_t first, size_t end) const {
        return std::span<const float>(xyz_).subspan(3 * first, 3 * (end - first));
    }
    void addPoint(const V& p);
    void endRun();

    std::vector<float> xyz_;
    std::vector<size_t> runStarts_{0};  // point index of each run's first point, and the total at the end
    std::vector<V> runOrigins_;         // the origin of each run: its first point
    std::optional<V> origin_;           // the origin of the run being added
    std::vector<size_t> shapeRuns_;     // run index of each shape's first run, and the run count at the end
    int arcSegments_ = 10000;
    std::vector<std::string> ids_;
    std::vector<Color> colors_;
    std::vector<unsigned char> hidden_;
    std::vector<unsigned char> closed_;
    std::vector<std::optional<Matrix>> matrices_;
    std::vector<Kind> kinds_;
    std::map<size_t, TextBox> textBoxes_;
};

}  // namespace qv
