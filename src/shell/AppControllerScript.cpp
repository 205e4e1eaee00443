// The main window's project script: the script window (Narzędzia → "Skrypt projektu (JavaScript)…") and
// what follows an applied run.
#include "app/gui/Machining3DWindow.h"
#include "app/gui/PartWindow.h"
#include "app/gui/ScriptWindow.h"
#include "platform/WorkerPool.h"
#include "shell/AppController.h"

namespace qv {

std::function<void()> AppController::scriptCommand(std::string_view name) {
    if (name == "openScriptWindow") return [this] { openScriptWindow(); };
    return {};
}

void AppController::openScriptWindow() {
    if (!session_.project()) return;
    if (!scriptWindow_) {
        if (!scriptPool_) scriptPool_ = std::make_unique<WorkerPool>(1);
        ScriptRunSetup setup;
        // This very executable runs each script in a child process, stopped at once on cancel, at the
        // time limit or above the memory bound.
        setup.program = "/proc/self/exe";
        scriptWindow_ = std::make_unique<ScriptWindow>(session_, *scriptPool_, std::move(setup));
        ScriptController& controller = scriptWindow_->controller();
        controller.fitCanvas = [this] { fit(); };
        controller.applied = [this] { scriptRunApplied(); };
    }
    scriptWindow_->controller().loadFromProject();
    scriptWindow_->show();
    scriptWindow_->raise();
    scriptWindow_->activateWindow();
}

void AppController::scriptRunApplied() {
    if (machining3D_ && machining3D_->isVisible()) machining3D_->controller().reloadModels();
    if (partWindow_) partWindow_->controller().reload();
}

}  // namespace qv
