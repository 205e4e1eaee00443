// Measuring a shape's position and size as plain numbers.
#include <algorithm>
#include <cmath>

#include "document/Matrix.h"
#include "document/ObjectBounds.h"
#include "document/Project.h"
#include "sketch/ShapeDimensions.h"

namespace qv {

// Looks the shape up and reads position and size from its bounds; a circle also gets its centre
// and diameter taken through its matrix. A circle that lacks any of these falls through to the
// plain measurement, which leaves the three circle fields empty.
std::optional<ShapeDims> shapeDims(const Project& project, const std::string& id) {
    const Shape* shape = project.shape(id);
    if (!shape) return std::nullopt;
    if (shape->kind() == "circle") {
        const std::optional<V> centre = shape->center();
        const std::optional<double> diameter = shape->diameter();
        const std::optional<Matrix> m = matrix(shape->node());
        const std::optional<Bounds> box = bounds(*shape);
        if (centre && diameter && m && box) {
            const V c = transform(*centre, *m);
            // The length of the matrix's X column is the scale: a column (0, 2) turns a stored
            // diameter of 10 into 20.
            const double d = std::hypot((*m)[0], (*m)[1]) * *diameter;
            return ShapeDims{box->lo.x, box->lo.y, box->width(), box->height(), c.x, c.y, d};
        }
    }
    const std::optional<Bounds> box = bounds(*shape);
    if (!box) return std::nullopt;
    return ShapeDims{box->lo.x, box->lo.y, box->width(), box->height(), std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace qv
