// Sets a project's target layer for a scope and restores the former one however the scope ends.
#pragma once

#include <optional>
#include <utility>

#include "document/Project.h"

namespace qv {

class TargetLayerScope {
public:
    TargetLayerScope(Project& project, TargetLayer layer) : project_(project), saved_(project.targetLayer) {
        project_.targetLayer = std::move(layer);
    }
    ~TargetLayerScope() { project_.targetLayer = std::move(saved_); }
    TargetLayerScope(const TargetLayerScope&) = delete;
    TargetLayerScope& operator=(const TargetLayerScope&) = delete;

private:
    Project& project_;
    std::optional<TargetLayer> saved_;
};

}  // namespace qv
