// Measuring a shape's position and size as plain numbers.
#include <algorithm>
#include <cmath>

#include "document/Matrix.h"
#include "document/Project.h"
#include "sketch/ShapeDimensions.h"

namespace qv {

std::optional<ShapeDims> shapeDims(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    if (shape->kind() == "circle") {
        const std::optional<V> centre = shape->center();
        const std::optional<double> diameter = shape->diameter();
        const std::optional<Matrix> m = matrix(shape->node());
        if (centre && diameter && m) {
            const V c = transform(*centre, *m);
            const double d = std::hypot((*m)[0], (*m)[1]) * *diameter;
            return ShapeDims{c.x - d / 2, c.y - d / 2, d, d, c.x, c.y, d};
        }
    }
    const std::vector<V> outline = shape->sampled();
    if (outline.empty()) return std::nullopt;
    double loX = outline.front().x, hiX = loX, loY = outline.front().y, hiY = loY;
    for (const V& p : outline) {
        loX = std::min(loX, p.x);
        hiX = std::max(hiX, p.x);
        loY = std::min(loY, p.y);
        hiY = std::max(hiY, p.y);
    }
    return ShapeDims{loX, loY, hiX - loX, hiY - loY, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace qv
