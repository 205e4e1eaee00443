// Every shape's outline sampled once per document revision into one flat array, under a point budget.
#include "canvas/CanvasSamples.h"

#include <algorithm>

#include "canvas/CanvasText.h"
#include "document/CamBamPrimitives.h"
#include "document/Matrix.h"
#include "document/Shape.h"

namespace qv {

// A run's first point is its origin: it and every point near it are held exactly enough for any zoom.
void CanvasSamples::addPoint(const V& p) {
    // The subtraction is done in double before narrowing. Around 1,000,000 mm neighbouring floats
    // are 0.0625 mm apart, which would visibly distort small shapes if absolute coordinates were
    // stored.
    if (!origin_) origin_ = V(p.x, p.y, p.z);
    xyz_.push_back(static_cast<float>(p.x - origin_->x));
    xyz_.push_back(static_cast<float>(p.y - origin_->y));
    xyz_.push_back(static_cast<float>(p.z - origin_->z));
}

void CanvasSamples::endRun() {
    const size_t end = xyz_.size() / 3;
    // An empty run is dropped, which also avoids reading an origin that was never set. Starts
    // therefore hold one more element than origins: after a first run of 4 points they are {0, 4}
    // with one origin.
    if (end > runStarts_.back()) {
        runStarts_.push_back(end);
        runOrigins_.push_back(*origin_);
    }
    origin_.reset();
}

CanvasSamples::CanvasSamples(const std::vector<Shape>& shapes, size_t budget, CanvasTextCache* texts) {
    std::optional<CanvasTextCache> ownTexts;
    // The fallback cache is held by the local optional, so the pointer stays valid until the
    // constructor ends.
    if (!texts) texts = &ownTexts.emplace();
    texts->beginDrawing();
    // Each vertex starts at most one arc and a circle is one arc: at most (segments + 1) points each.
    size_t arcs = 0;
    for (const Shape& shape : shapes) arcs += std::max<size_t>(shape.kind() == "circle" ? 1 : shape.vertices().size(), 1);
    const size_t perArc = budget / std::max<size_t>(arcs, 1);
    // With the budget at 20,000,000, 1,000 arcs get the full 10000 segments, while 100,000 arcs
    // get 200 points each, so 199 segments. The test for zero prevents the unsigned subtraction
    // from wrapping round to a huge number, which would clamp to the maximum instead of to 2.
    arcSegments_ = static_cast<int>(std::clamp<size_t>(perArc > 0 ? perArc - 1 : 0, 2, 10000));
    shapeRuns_.reserve(shapes.size() + 1);
    ids_.reserve(shapes.size());
    colors_.reserve(shapes.size());
    hidden_.reserve(shapes.size());
    closed_.reserve(shapes.size());
    matrices_.reserve(shapes.size());
    kinds_.reserve(shapes.size());
    for (const Shape& shape : shapes) {
        // Recorded before any of the shape's points are added. A text skipped further down thus
        // has zero runs, yet the per-shape arrays keep the same length and indexing.
        shapeRuns_.push_back(runStarts_.size() - 1);
        ids_.push_back(shape.id());
        colors_.push_back(shape.color());
        hidden_.push_back(shape.hidden() ? 1 : 0);
        closed_.push_back(shape.closed() ? 1 : 0);
        matrices_.push_back(qv::matrix(shape.node()));
        const std::string kind = shape.kind();
        kinds_.push_back(kind == "points"   ? Kind::points
                         : kind == "entity" ? Kind::entity
                         : kind == "text"   ? Kind::text
                                            : Kind::outline);
        if (kinds_.back() == Kind::text) {
            const std::optional<CamBamText> text = camBamText(shape.node());
            const std::optional<Matrix>& m = matrices_.back();
            if (!text || !m || !isAffine(*m)) continue;
            const std::optional<CanvasTextLayout> layout = texts->layout(*text, *m);
            if (!layout) continue;
            for (const std::vector<V>& ring : layout->rings) {
                for (const V& p : ring) addPoint(p);
                // Repeating the first point closes the path. Taking front() requires the ring to
                // have at least one point.
                addPoint(ring.front());
                endRun();
            }
            if (layout->box) {
                for (const V& p : *layout->box) addPoint(p);
                addPoint(layout->box->front());
                endRun();
                // The id was already pushed, so the last index of ids_ is this shape's index, the
                // key textBox() looks up.
                textBoxes_.emplace(ids_.size() - 1, TextBox{*layout->box, layout->text});
            }
            continue;
        }
        for (const V& p : shape.sampled(arcSegments_)) addPoint(p);
        endRun();
    }
    // The closing entry lets the last shape find its end at i + 1. For an empty list it leaves
    // {0}, which shapeCount() reads as zero shapes.
    shapeRuns_.push_back(runStarts_.size() - 1);
    texts->endDrawing();
}

}  // namespace qv
