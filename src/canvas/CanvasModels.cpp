// The stored 3D models on the canvas: placement of picture, outline and label, and the build-once rule.
#include "canvas/CanvasModels.h"

#include "document/Project.h"
#include "document/V.h"
#include "threed/Models3D.h"
#include "threed/ReliefCache.h"

namespace qv {

ModelPlacement modelPlacement(const Relief& relief, const ViewportCamera::Projection& camera) {
    // One height serves all four corners, so the outline is a flat frame level with the relief's
    // highest point.
    const double z = relief.highest();
    ModelPlacement placement;
    placement.a = camera.screen(V(relief.minX, relief.minY, z));
    placement.b = camera.screen(V(relief.maxX(), relief.minY, z));
    placement.c = camera.screen(V(relief.minX, relief.maxY(), z));
    placement.d = camera.screen(V(relief.maxX(), relief.maxY(), z));
    placement.label = ViewPoint{placement.c.x + 2, placement.c.y + 2};
    return placement;
}

std::string modelLabel(const ReliefModel& model) { return "3D: " + model.name; }

// The counter exists from the start because finished() dereferences it unconditionally.
CanvasModels::CanvasModels() : finished_(std::make_shared<std::uint64_t>(0)) {}

std::vector<CanvasModels::Shown> CanvasModels::gather(Project* project, std::optional<std::uint64_t> revision,
                                                      ReliefCache& reliefs, MainThread& mainThread,
                                                      std::function<void()> ready) {
    std::vector<Shown> shown;
    if (!project || !revision) return shown;
    // Any different revision, even a lower one, clears the keys. A call without a revision
    // returned earlier, so coming back to the same revision does not start failed builds again.
    if (revision != revision_) {
        revision_ = revision;
        asked_.clear();
    }
    for (const ReliefModel& model : models3D(*project)) {
        if (auto relief = reliefs.cached(model)) {
            shown.push_back(Shown{modelLabel(model), std::move(relief), reliefs.image(model)});
            continue;
        }
        // The key is recorded before the build starts, so it stays recorded if the build fails,
        // and two models sharing a key start one build between them.
        if (!asked_.insert(model.cacheKey()).second) continue;
        // The counter is shared with the completion, which may arrive after this object is gone.
        std::weak_ptr<std::uint64_t> counter = finished_;
        // The completion counts before calling `ready`, so a callback that reads finished() sees
        // the new value. The locked pointer keeps the counter alive until the callback returns.
        reliefs.prepare(
            model,
            [counter, ready] {
                const auto alive = counter.lock();
                if (!alive) return;
                ++*alive;
                if (ready) ready();
            },
            mainThread);
    }
    return shown;
}

}  // namespace qv
