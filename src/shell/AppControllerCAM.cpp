// The main window's CAM commands: runs with their sheet, the NC preview, the toolpath on the canvas, the
// overlap question, the parameter source, the machine profile and the tree menu's runs.
#include <QScreen>

#include <utility>

#include "app/CAMRunner.h"
#include "app/MachineProfileModel.h"
#include "app/gui/CAMWindows.h"
#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"
#include "workspace/gui/LeftPanel.h"
#include "workspace/TreeCommands.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Looks the name up in a table of runner methods first, then among three commands that are not
// plain runner calls. An unknown name gives an empty function, which is how the caller can tell
// that the command belongs elsewhere.
std::function<void()> AppController::camCommand(std::string_view name) {
    static const std::map<std::string_view, void (CAMRunner::*)()> runner = {
        {"exportCAM", &CAMRunner::exportCAM},
        {"exportAllCAM", &CAMRunner::exportAllCAM},
        {"generateToolpaths", &CAMRunner::generateToolpaths},
        {"disableEmpty", &CAMRunner::disableEmpty},
        {"useCached", &CAMRunner::useCached},
        {"useImportedStyles", &CAMRunner::useImportedStyles},
        {"importStyles", &CAMRunner::importStyles},
    };
    // The closure reads cam_ when the item fires, not when the menu is built, so the runner may be
    // created or replaced in between. It is not checked for null here, so it must exist before any
    // such item can fire.
    if (const auto found = runner.find(name); found != runner.end())
        return [this, method = found->second] { (cam_.get()->*method)(); };
    if (name == "editMachineProfile") return [this] { editMachineProfile(session_); };
    if (name == "toolpathsForTreeSelection") return [this] { toolpathsForTreeSelection(); };
    if (name == "gcodeForTreeSelection") return [this] { gcodeForTreeSelection(); };
    return {};
}

// Without a tree the selection is looked up with a null item. When nothing runnable comes back,
// the method leaves before the session's purpose is touched.
void AppController::toolpathsForTreeSelection() {
    const std::optional<TreeRun> selection = treeSelectionOperations(session_, tree_ ? tree_->tree().selectedItem() : nullptr);
    if (!selection) return;
    session_.setCamPurpose(CAMPurpose::toolpaths);
    cam_->runCAM(selection->ops, selection->name);
    // A run took the purpose when it started; a refused one leaves the default for the next command.
    session_.setCamPurpose(CAMPurpose::export_);
}

void AppController::gcodeForTreeSelection() {
    const std::optional<TreeRun> selection = treeSelectionOperations(session_, tree_ ? tree_->tree().selectedItem() : nullptr);
    if (!selection) return;
    // Set before runCAM because the run takes its purpose as it starts. Nothing has to be restored
    // afterwards, since export is already the default.
    session_.setCamPurpose(CAMPurpose::export_);
    cam_->runCAM(selection->ops, selection->name);
}

// Fills the runner's view callbacks, so cam_ must exist before this is called. The left panel is
// optional, but its inspector gets a check sheet only if the panel was made earlier.
void AppController::connectCAM() {
    CAMRunView& view = cam_->view;
    view.showSheet = [this](const std::string& text) {
        CAMSheet::replace(camSheet_, text, [this] { run([this] { cam_->cancelCAM(); }); }, window_);
    };
    view.hideSheet = [this] { CAMSheet::dismissHeld(camSheet_); };
    view.deliver = [this](std::function<void()> completion) { CAMSheet::deliverThrough(camSheet_, std::move(completion)); };
    view.whenPainted = [this](std::function<void()> then) { CAMSheet::afterPaintOf(camSheet_, std::move(then)); };
    view.showToolpath = [this](std::vector<Move> moves, bool switchOn) {
        if (!canvas_) return;
        // A false switchOn leaves the display setting as it is; the moves are replaced either way,
        // and an empty list clears the drawn path.
        if (switchOn) canvas_->state().setShowToolpath(true, session_.settings());
        canvas_->state().toolpath = std::move(moves);
        canvas_->update();
    };
    view.showNC = [this](const MachineProgram& converted, const std::string& title) {
        // At most one preview is held. Deleting through an empty QPointer does nothing, so the
        // first run needs no special case.
        delete ncPreview_.data();
        ncPreview_ = new NCPreviewWindow(converted, title, [this] { run([this] { cam_->saveNC(); }); });
        // Subtracting the two centres gives the top-left corner. On a 1920 by 1040 area at the
        // origin, an 800 by 600 window goes to (959 - 399, 519 - 299) = (560, 220).
        if (window_ && window_->screen())
            ncPreview_->move(window_->screen()->availableGeometry().center() - ncPreview_->rect().center());
        ncPreview_->show();
        ncPreview_->raise();
        ncPreview_->activateWindow();
    };
    view.askOverlap = [this](const OverlapQuestion& question) { return OverlapDialog::ask(question, window_); };
    view.showStockPreview = [this](std::vector<NCProgram> programs, const Loc::Named& title,
                                   const std::vector<std::string>& stockWarnings) {
        showStockPreview(std::move(programs), title, stockWarnings);
    };
    // The checks that edits from the menus and the inspector wait for show the same sheet.
    layout_.checks.view = checkSheet(layout_.checks, window_);
    if (leftPanel_) leftPanel_->inspector().checks.view = checkSheet(leftPanel_->inspector().checks, window_);
    // Every edit voids the program the preview shows.
    session_.listen(SessionEvent::camInvalidated, [this] {
        // The deletion waits for the event loop, so code still running in the window can finish.
        // The pointer is cleared at once because a QPointer stays set until the object is really
        // destroyed.
        if (ncPreview_) ncPreview_->deleteLater();
        ncPreview_ = nullptr;
    });
}

}  // namespace qv
