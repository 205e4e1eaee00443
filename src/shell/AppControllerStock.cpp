// The main window's stock simulation: Ctrl+3 and the tree menu's simulation, the stock preview window
// that CAM runs with the simulate purpose open, the G2/G3 arc-fitting switch, the 3D machining window and
// the 3D model imports.
#include <QWidget>

#include "app/CAMRunner.h"
#include "app/ModelImport.h"
#include "app/StockCommands.h"
#include "app/gui/Machining3DWindow.h"
#include "canvas/gui/DrawingView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/WorkerPool.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"
#include "workspace/TreeCommands.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

std::function<void()> AppController::stockCommand(std::string_view name) {
    if (name == "simulateStock") return [this] { simulateStock(); };
    if (name == "simulateTreeSelection") return [this] { simulateTreeSelection(); };
    if (name == "toggleArcFitting") return [this] { toggleArcFitting(); };
    if (name == "importSTLFile") return [this] { importSTLFile(); };
    if (name == "importReliefImage") return [this] { importReliefImage(); };
    return {};
}

void AppController::simulateStock() {
    if (canvas_) canvas_->setFocus();
    const TreeItem* item = tree_ ? tree_->tree().selectedItem() : nullptr;
    const xmlNode* part = nullptr;
    if (item) part = item->part ? item->part : item->operation ? item->operation->part() : nullptr;
    qv::simulateStock(session_, *cam_, part);
}

void AppController::simulateTreeSelection() {
    const std::optional<TreeRun> selection = treeSelectionOperations(session_, tree_ ? tree_->tree().selectedItem() : nullptr);
    if (!selection) return;
    runSimulation(session_, *cam_, selection->ops, selection->name);
}

void AppController::showStockPreview(const std::vector<NCProgram>& programs, const std::string& title) {
    if (!previewPool_) previewPool_ = std::make_unique<WorkerPool>(1);
    // The old window goes first: its job is cancelled and its result dropped.
    stockPreview_.reset();
    stockPreview_ = std::make_unique<StockPreviewController>(programs, title, session_.settings(),
                                                             ToolLibrary::shared().snapshot(),
                                                             services_.mainThread, *previewPool_);
    stockPreview_->show();
    stockPreview_->raise();
    stockPreview_->activateWindow();
}

void AppController::toggleArcFitting() { qv::toggleArcFitting(session_); }

void AppController::openMachining3D(std::optional<std::int64_t> model) {
    if (!machining3D_) {
        if (!machiningPool_) machiningPool_ = std::make_unique<WorkerPool>(2);
        machining3D_ = std::make_unique<Machining3DWindow>(session_, *machiningPool_);
        machining3D_->controller().toolpath = [this](std::vector<Move> moves) {
            if (!canvas_) return;
            canvas_->state().toolpath = std::move(moves);
            canvas_->update();
        };
    }
    machining3D_->controller().reloadModels(model);
    machining3D_->show();
    machining3D_->raise();
    machining3D_->activateWindow();
}

void AppController::importSTLFile() {
    if (!modelImports_) modelImports_ = std::make_unique<ModelImports>(session_);
    modelImports_->importFile();
}

void AppController::importSTL(const std::filesystem::path& file) {
    if (!modelImports_) modelImports_ = std::make_unique<ModelImports>(session_);
    modelImports_->read(file);
}

void AppController::importReliefImage() {
    if (!modelImports_) modelImports_ = std::make_unique<ModelImports>(session_);
    modelImports_->importImage();
}

}  // namespace qv
