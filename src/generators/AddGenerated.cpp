// Generated contours into the project, on their own layer.
#include "document/Project.h"
#include "generators/TargetLayerScope.h"
#include "generators/Generators.h"
#include "platform/Loc.h"

namespace qv {

std::vector<std::string> addGenerated(Project& project, const std::vector<GeneratedShape>& shapes,
                                      const std::string& layer, const std::string& color) {
    std::vector<Project::NewObject> objects;
    objects.reserve(shapes.size());
    for (const GeneratedShape& shape : shapes) {
        if (shape.circle) objects.push_back({{}, std::pair(shape.circle->c, shape.circle->d)});
        else objects.push_back({shape.points, std::nullopt});
    }
    // The layer is the user's from now on: it is named in the interface language.
    TargetLayerScope scope(project, TargetLayer{Loc::t(layer), color});
    return project.addObjects(objects);
}

}  // namespace qv
