// The view commands of the controller (fitting, named views, navigation tools, wheel direction) and the
// canvas's reach into the controller's commands.
#include <numbers>

#include <nlohmann/json.hpp>

#include "canvas/gui/DrawingView.h"
#include "platform/Settings.h"
#include "shell/AppController.h"
#include "workspace/TreeItem.h"

namespace qv {

void AppController::connectCanvas() {
    // The canvas holds the controller weakly: a call arriving after it is gone does nothing.
    QPointer<AppController> self(this);
    canvas_->calls.command = [self](std::string_view name) {
        if (!self) return false;
        const std::function<void()> command = self->command(name);
        if (!command) return false;
        self->run(command);
        return true;
    };
    canvas_->calls.hasCommand = [self](std::string_view name) { return self && bool(self->command(name)); };
    canvas_->calls.showError = [self](const std::string& message) {
        if (self) self->session_.showError(message);
    };
    // Clicks and bands select through the tree, which keeps its rows and the canvas selection together.
    canvas_->calls.selectShape = [self](const std::string& id, bool extending) {
        if (self) self->selectShape(id, extending);
    };
    canvas_->calls.selectShapes = [self](const ShapeIDSet& ids, bool extending) {
        if (self) self->selectShapes(ids, extending);
    };
    connectDrafting();
}

void AppController::fit() {
    if (canvas_) canvas_->fit();
}

void AppController::topView() {
    if (!canvas_) return;
    canvas_->stopAnimation();
    canvas_->state().camera.top();
    canvas_->fit();
}

void AppController::isoView() {
    if (canvas_) canvas_->goHome();
}

void AppController::frontView() {
    if (canvas_) canvas_->animateView(0, -std::numbers::pi / 2);
}

void AppController::rightView() {
    if (canvas_) canvas_->animateView(-std::numbers::pi / 2, -std::numbers::pi / 2);
}

namespace {

void setNavTool(DrawingView* canvas, NavTool tool) {
    if (!canvas) return;
    canvas->state().navTool = tool;
    canvas->update();
}

}  // namespace

void AppController::navOrbit() { setNavTool(canvas_, NavTool::orbit); }
void AppController::navPan() { setNavTool(canvas_, NavTool::pan); }
void AppController::navZoom() { setNavTool(canvas_, NavTool::zoom); }
void AppController::navNone() { setNavTool(canvas_, NavTool::none); }

void AppController::toggleWheelZoom() {
    Settings& settings = Settings::shared();
    settings.setValue("nav.reverseWheelZoom", !CanvasState::reverseWheelZoom(settings));
}

}  // namespace qv
