// The main window's stock simulation (Ctrl+3, the tree menu's simulation, the stock preview, the G2/G3
// switch) and its 3D models: the imports, showing a model just added and opening the 3D machining window.
#include <QWidget>

#include <utility>

#include "app/CAMRunner.h"
#include "app/Model3DCommands.h"
#include "app/ModelImport.h"
#include "app/StockCommands.h"
#include "app/gui/Machining3DWindow.h"
#include "canvas/gui/DrawingView.h"
#include "nc/gui/StockPreviewWindow.h"
#include "platform/WorkerPool.h"
#include "shell/AppController.h"
#include "threed/ReliefCache.h"
#include "tools/ToolLibrary.h"
#include "workspace/TreeCommands.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Turns command names into the stock and 3D actions and carries those actions out. The simulations
// hand the session, the CAM runner and the tree selection to free functions. The 3D window, the
// import helper, the 3D commands and the worker pools are made on first use and kept in members;
// the stock preview is rebuilt on each call. model3DCommands() and showMachining3DWindow() share
// machiningPool_, and whichever runs first makes it. An unknown name yields an empty function,
// which has to be tested before it is called.
std::function<void()> AppController::stockCommand(std::string_view name) {
    if (name == "simulateStock") return [this] { simulateStock(); };
    if (name == "simulateTreeSelection") return [this] { simulateTreeSelection(); };
    if (name == "toggleArcFitting") return [this] { toggleArcFitting(); };
    if (name == "openMachining3DWindow") return [this] { openMachining3DWindow(); };
    if (name == "importSTLFile") return [this] { importSTLFile(); };
    if (name == "importReliefImage") return [this] { importReliefImage(); };
    return {};
}

void AppController::simulateStock() {
    if (canvas_) canvas_->setFocus();
    const TreeItem* item = tree_ ? tree_->tree().selectedItem() : nullptr;
    const xmlNode* part = nullptr;
    // The item's own part wins; without one, the part of its operation is taken. With neither, or
    // with nothing selected, part stays null and is passed on like that.
    if (item) part = item->part ? item->part : item->operation ? item->operation->part() : nullptr;
    qv::simulateStock(session_, *cam_, part);
}

void AppController::simulateTreeSelection() {
    // A missing tree counts as no selected item. An empty result ends the command before any
    // simulation starts.
    const std::optional<TreeRun> selection = treeSelectionOperations(session_, tree_ ? tree_->tree().selectedItem() : nullptr);
    if (!selection) return;
    runSimulation(session_, *cam_, selection->ops, selection->name);
}

void AppController::showStockPreview(std::vector<NCProgram> programs, const Loc::Named& title,
                                     const std::vector<std::string>& stockWarnings) {
    if (!previewPool_) previewPool_ = std::make_unique<WorkerPool>(1);
    // The old window goes first: its job is cancelled and its result dropped.
    stockPreview_.reset();
    // The reset above matters because the assignment destroys an old object only after make_unique
    // has returned; without it two controllers would exist for a moment, both on the same
    // one-worker pool.
    stockPreview_ = std::make_unique<StockPreviewController>(std::move(programs), title, session_.settings(),
                                                             ToolLibrary::shared().snapshot(),
                                                             services_.mainThread, *previewPool_, nullptr,
                                                             stockWarnings);
    stockPreview_->show();
    stockPreview_->raise();
    stockPreview_->activateWindow();
}

void AppController::toggleArcFitting() { qv::toggleArcFitting(session_); }

// Builds the commands object once, with its four hooks set before the first caller gets the
// reference. The hooks capture this, so the object must not be used after the controller is gone.
Model3DCommands& AppController::model3DCommands() {
    if (model3DCommands_) return *model3DCommands_;
    // The same check stands in showMachining3DWindow(), since either method may run first. Both
    // must ask for the same number of workers, or the pool's size would depend on the order of
    // calls.
    if (!machiningPool_) machiningPool_ = std::make_unique<WorkerPool>(2);
    model3DCommands_ = std::make_unique<Model3DCommands>(session_, ReliefCache::shared(), *machiningPool_);
    Model3DCommands::Hooks& hooks = model3DCommands_->hooks;
    hooks.fitCanvas = [this] { fit(); };
    // The way back from the commands object: the window itself is made and shown by the
    // controller, not by Model3DCommands.
    hooks.showWindow = [this](std::optional<std::int64_t> model) { showMachining3DWindow(model); };
    // The two imports are reached by their command names; where none is bound, the answer does nothing.
    hooks.importSTL = [this] {
        if (const std::function<void()> import = command("importSTLFile")) import();
    };
    hooks.importRelief = [this] {
        if (const std::function<void()> import = command("importReliefImage")) import();
    };
    return *model3DCommands_;
}

void AppController::openMachining3D(std::optional<std::int64_t> model) { model3DCommands().openMachining3D(model); }

// No model is named here, unlike a call of openMachining3D() with an id.
void AppController::openMachining3DWindow() { openMachining3D(std::nullopt); }

void AppController::showModel3D(std::int64_t id) { model3DCommands().showModel3D(id); }

void AppController::showMachining3DWindow(std::optional<std::int64_t> model) {
    if (!machining3D_) {
        if (!machiningPool_) machiningPool_ = std::make_unique<WorkerPool>(2);
        machining3D_ = std::make_unique<Machining3DWindow>(session_, *machiningPool_);
        // Set once, together with the window, and kept for its lifetime. The canvas is tested at
        // each call rather than here, and the moves replace the toolpath in its state before the
        // repaint is requested.
        machining3D_->controller().toolpath = [this](std::vector<Move> moves) {
            if (!canvas_) return;
            canvas_->state().toolpath = std::move(moves);
            canvas_->update();
        };
    }
    // Runs on every call, not just the first, so a window that is already open is also given the
    // model asked for.
    machining3D_->controller().reloadModels(model);
    machining3D_->show();
    machining3D_->raise();
    machining3D_->activateWindow();
}

void AppController::importSTLFile() {
    // All three import entries share one ModelImports, made by whichever is used first.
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
