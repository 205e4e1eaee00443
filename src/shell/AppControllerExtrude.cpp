// The main window's 2.5D extrusions: the extrusion form over the canvas selection and the part window.
#include "app/ExtrudeCommands.h"
#include "app/gui/PartWindow.h"
#include "canvas/gui/DrawingView.h"
#include "platform/WorkerPool.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"

namespace qv {

// Passes the canvas selection to the extrusion form and shows the part window, which is built on
// first use and kept for later calls. The form gets a callback that opens this window on a given
// feature.
void AppController::extrudeSelection() {
    std::set<std::string> selected;
    if (canvas_) selected.insert(canvas_->state().selected.begin(), canvas_->state().selected.end());
    // The qv:: is needed: inside this method the plain name finds the member, which takes no
    // arguments.
    qv::extrudeSelection(session_, ToolLibrary::shared(), selected,
                         [this](std::int64_t feature) { openPartWindow(feature); });
}

void AppController::openPartWindow(std::optional<std::int64_t> select) {
    if (!partWindowAllowed(session_)) return;
    if (!partWindow_) {
        if (!partPool_) partPool_ = std::make_unique<WorkerPool>(1);
        partWindow_ = std::make_unique<PartWindow>(session_, *partPool_);
        partWindow_->controller().selectShapes = [this](const std::set<std::string>& ids) {
            selectShapes(ShapeIDSet(ids.begin(), ids.end()), false);
        };
    }
    // Runs for a kept window too, so it shows the current project.
    partWindow_->controller().reload(select);
    partWindow_->show();
    partWindow_->raise();
    partWindow_->activateWindow();
}

}  // namespace qv
