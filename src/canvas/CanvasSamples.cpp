// Every shape's outline sampled once per document revision into one flat array, under a point budget.
#include "canvas/CanvasSamples.h"

#include <algorithm>

#include "document/Matrix.h"
#include "document/Shape.h"

namespace qv {

CanvasSamples::CanvasSamples(const std::vector<Shape>& shapes, size_t budget) {
    // Each vertex starts at most one arc and a circle is one arc: at most (segments + 1) points each.
    size_t arcs = 0;
    for (const Shape& shape : shapes) arcs += std::max<size_t>(shape.kind() == "circle" ? 1 : shape.vertices().size(), 1);
    const size_t perArc = budget / std::max<size_t>(arcs, 1);
    arcSegments_ = static_cast<int>(std::clamp<size_t>(perArc > 0 ? perArc - 1 : 0, 2, 10000));
    offsets_.reserve(shapes.size() + 1);
    offsets_.push_back(0);
    ids_.reserve(shapes.size());
    colors_.reserve(shapes.size());
    hidden_.reserve(shapes.size());
    matrices_.reserve(shapes.size());
    kinds_.reserve(shapes.size());
    for (const Shape& shape : shapes) {
        ids_.push_back(shape.id());
        colors_.push_back(shape.color());
        hidden_.push_back(shape.hidden() ? 1 : 0);
        matrices_.push_back(qv::matrix(shape.node()));
        const std::string kind = shape.kind();
        kinds_.push_back(kind == "points" ? Kind::points : kind == "entity" ? Kind::entity : Kind::outline);
        for (const V& p : shape.sampled(arcSegments_)) {
            xyz_.push_back(static_cast<float>(p.x));
            xyz_.push_back(static_cast<float>(p.y));
            xyz_.push_back(static_cast<float>(p.z));
        }
        offsets_.push_back(xyz_.size() / 3);
    }
}

}  // namespace qv
