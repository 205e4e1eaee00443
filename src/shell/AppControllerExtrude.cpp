// The main window's 2.5D extrusions: the extrusion form over the canvas selection and the hand-over of a
// new feature to the part window.
#include "app/ExtrudeCommands.h"
#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"

namespace qv {

void AppController::extrudeSelection() {
    std::set<std::string> selected;
    if (canvas_) selected.insert(canvas_->state().selected.begin(), canvas_->state().selected.end());
    qv::extrudeSelection(session_, ToolLibrary::shared(), selected,
                         [this](std::int64_t feature) { openPartWindow(feature); });
}

void AppController::openPartWindow(std::optional<std::int64_t> select) {
    if (!partWindowAllowed(session_)) return;
    // The part window shows the project's features here; until it exists there is nothing to bring forward.
    (void)select;
}

}  // namespace qv
