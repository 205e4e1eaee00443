// Generated contours into the project, on their own layer.
#include "document/EditLimits.h"
#include "document/Project.h"
#include "generators/TargetLayerScope.h"
#include "generators/Generators.h"
#include "platform/CAMError.h"

namespace qv {

std::vector<std::string> addGenerated(Project& project, const std::vector<GeneratedShape>& shapes,
                                      const std::string& layer, const std::string& color) {
    // Every shape is checked with the rules of the single additions first, so that no shape is added
    // when a later one would be refused.
    for (const GeneratedShape& shape : shapes) {
        if (shape.circle) {
            const auto& [c, d] = *shape.circle;
            if (!std::isfinite(d) || d <= 0) throw CAMError("Średnica musi być dodatnia.");
            if (!belowLimit(c.x) || !belowLimit(c.y) || !belowLimit(c.z) || !belowLimit(d))
                throw CAMError(std::string(coordinateTooLargeMessage));
        } else if (!validPolylinePoints(shape.points, true)) {
            throw CAMError(std::string(badPolylineMessage));
        }
    }
    TargetLayerScope scope(project, TargetLayer{layer, color});
    std::vector<std::string> ids;
    ids.reserve(shapes.size());
    for (const GeneratedShape& shape : shapes)
        ids.push_back(shape.circle ? project.addCircle(shape.circle->c, shape.circle->d)
                                   : project.addPolyline(shape.points, true));
    return ids;
}

}  // namespace qv
