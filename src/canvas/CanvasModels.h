// The stored 3D models as the canvas shows them: which grids are ready to draw, where their pictures,
// outlines and labels go, and when a missing grid is handed to the relief cache's background build.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "canvas/ViewportCamera.h"
#include "platform/Image.h"
#include "threed/Relief.h"
#include "threed/ReliefModel.h"

namespace qv {

class MainThread;
class Project;
class ReliefCache;

// A model's grid on the view, its four corners projected at the grid's highest height: A (minX, minY),
// B (maxX, minY), C (minX, maxY), D (maxX, maxY). The picture maps onto A, B, C (its top edge along C–D,
// its left edge along A–C); the outline runs A, B, D, C; the label's lower-left corner sits 2 points
// right of and above C. View points, y up.
struct ModelPlacement {
    ViewPoint a, b, c, d;
    ViewPoint label;
};

ModelPlacement modelPlacement(const Relief& relief, const ViewportCamera::Projection& camera);

// "3D: " and the model's name.
std::string modelLabel(const ReliefModel& model);

// The canvas's view of the relief cache. Models whose grid is missing are handed to the cache's background
// build at most once per document revision, so a model that cannot be built is not built again at every
// repaint, only after the next change of the document; a grid the cache dropped meanwhile comes back the
// same way. Main thread only.
class CanvasModels {
public:
    // A model ready to draw: its grid and, when it has one, its shaded picture.
    struct Shown {
        std::string label;
        std::shared_ptr<const Relief> relief;
        std::shared_ptr<const Image> image;
    };

    CanvasModels();

    // The project's models whose grids are cached, in stored order; every other model is handed to the
    // cache's build unless it was handed over already at this revision. When a started build ends,
    // successful or not, finished() grows by one and then `ready` runs, both on the main thread; neither
    // happens once this object is gone. No project or no revision: nothing shown, nothing built.
    std::vector<Shown> gather(Project* project, std::optional<std::uint64_t> revision, ReliefCache& reliefs,
                              MainThread& mainThread, std::function<void()> ready);

    // Background builds that ended: a change here means the cache may hold new pictures.
    std::uint64_t finished() const { return *finished_; }

private:
    std::optional<std::uint64_t> revision_;
    std::set<std::string> asked_;  // cache keys handed to the build at revision_
    std::shared_ptr<std::uint64_t> finished_;
};

}  // namespace qv
