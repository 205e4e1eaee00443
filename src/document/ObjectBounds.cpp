// The axis-aligned bounding box of a set of drawing objects, in drawing coordinates.
#include "document/ObjectBounds.h"

#include <algorithm>
#include <optional>

#include "document/Project.h"
#include "platform/CAMError.h"

namespace qv {

Bounds bounds(const Project& project, const std::set<std::string>& ids) {
    std::optional<Bounds> box;
    for (const Shape& shape : project.shapes()) {
        if (!ids.contains(shape.id())) continue;
        for (const V& p : shape.sampled()) {
            if (!box) {
                box = Bounds{p, p};
                continue;
            }
            box->lo.x = std::min(box->lo.x, p.x);
            box->lo.y = std::min(box->lo.y, p.y);
            box->hi.x = std::max(box->hi.x, p.x);
            box->hi.y = std::max(box->hi.y, p.y);
        }
    }
    if (!box) throw CAMError(std::string(noBoundsMessage));
    return *box;
}

}  // namespace qv
