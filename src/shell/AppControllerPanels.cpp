// The controller's left panel: the project and System trees over the inspector, which follows the tree's
// selection and the display unit.
#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

LeftPanel* AppController::makeLeftPanel(QWidget* treeView) {
    leftPanel_ = new LeftPanel(
        session_, tree_->tree(), treeView, canvas_->state(), [] { return ToolLibrary::shared().snapshot(); },
        [this](const std::function<void()>& edit) { run(edit); }, [this] { run([this] { showWorkspaceHelp(); }); });
    return leftPanel_;
}

void AppController::refillInspector() {
    if (leftPanel_) leftPanel_->refillInspector();
}

}  // namespace qv
