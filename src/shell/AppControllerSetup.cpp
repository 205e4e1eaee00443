// The main window's machining setup commands: the new-operation form and its presets, holding tabs, the
// feeds calculator, the tool library window, library tools, text as contours and V-carving.
#include <QApplication>
#include <QScreen>

#include "app/CAMRunner.h"
#include "app/SetupCommands.h"
#include "camsetup/ToolLibraryController.h"
#include "camsetup/gui/ToolLibraryWindow.h"
#include "canvas/gui/DrawingView.h"
#include "shell/AppController.h"
#include "tools/ToolLibrary.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

namespace {

// Runs the machining setup commands on the selection of canvas and tree. setupCommands creates the
// shared SetupCommands on first use and fills its hooks, and the form commands go through it.
// setupCommand maps a name to a preset number or to a method. The tool library window has its own
// path: showToolLibrary builds it when there is none and refills it at each call, and
// toolLibraryUnitChanged discards it and builds a new one if it was on screen.
std::set<std::string> plainSet(const ShapeIDSet& ids) { return {ids.begin(), ids.end()}; }

}  // namespace

// cam_ is dereferenced at the first call, so it has to be set by then. Later calls return the same
// object with its hooks in place.
SetupCommands& AppController::setupCommands() {
    if (!setup_) {
        setup_ = std::make_unique<SetupCommands>(session_, ToolLibrary::shared(), *cam_);
        setup_->hooks.selectOperation = [this](const xmlNode* element) { selectOperation(element); };
        setup_->hooks.selectShapes = [this](const std::set<std::string>& ids) {
            selectShapes(ShapeIDSet(ids.begin(), ids.end()), false);
        };
        setup_->hooks.fit = [this] { fit(); };
    }
    return *setup_;
}

std::function<void()> AppController::setupCommand(std::string_view name) {
    // Names that differ only in the preset they pass to createCAM: "newDrill" runs createCAM(2),
    // while "createCAM" and "newProfile" both pass 0. This table is searched before the one of
    // methods.
    static const std::map<std::string_view, int> presets = {
        {"createCAM", 0}, {"newProfile", 0}, {"newPocket", 1}, {"newDrill", 2}, {"newSpiralHole", 3}, {"newEngrave", 4}};
    if (const auto found = presets.find(name); found != presets.end())
        return [this, preset = found->second] { createCAM(preset); };
    static const std::map<std::string_view, void (AppController::*)()> commands = {
        {"configureTabs", &AppController::configureTabs},       {"feedsCalculator", &AppController::feedsCalculator},
        {"showToolLibrary", &AppController::showToolLibrary},   {"applyLibraryTool", &AppController::applyLibraryTool},
        {"addTextOutline", &AppController::addTextOutline},     {"vCarveSelection", &AppController::vCarveSelection},
    };
    const auto found = commands.find(name);
    if (found == commands.end()) return {};
    return [this, method = found->second] { (this->*method)(); };
}

void AppController::createCAM(int preset) {
    // Without a canvas the command still runs, with an empty selection.
    setupCommands().createCAM(preset, canvas_ ? plainSet(canvas_->state().selected) : std::set<std::string>());
}

void AppController::configureTabs() {
    std::vector<const xmlNode*> candidates;
    if (tree_) {
        for (const TreeItem* row : tree_->tree().selectedInRowOrder())
            if (row->operation) candidates.push_back(row->operation->node());
        // The current item goes in after the selected rows, so it is the last candidate and can be
        // there twice: rows A and B with B current give A, B, B.
        if (const TreeItem* current = tree_->tree().selectedItem(); current && current->operation)
            candidates.push_back(current->operation->node());
    }
    setupCommands().configureTabs(candidates);
}

void AppController::feedsCalculator() { setupCommands().feedsCalculator(); }
void AppController::applyLibraryTool() { setupCommands().applyLibraryTool(); }
void AppController::addTextOutline() { setupCommands().addTextOutline(); }

void AppController::vCarveSelection() {
    setupCommands().vCarveSelection(canvas_ ? plainSet(canvas_->state().selected) : std::set<std::string>());
}

ToolLibraryWindow* AppController::toolLibraryWindow() const { return toolLibraryWindow_; }

void AppController::showToolLibrary() {
    ToolLibrary& library = ToolLibrary::shared();
    if (!toolLibraryWindow_) {
        ToolLibraryController::Hooks hooks;
        // Errors and status texts of the library window go to the session, as those of other
        // commands do. The hooks are filled before they are moved into the controller below.
        hooks.showError = [this](const std::string& message) { session_.showError(message); };
        hooks.setStatus = [this](const std::string& key, const std::vector<Loc::Value>& values) {
            session_.setStatus(key, values);
        };
        toolLibraryWindow_ =
            new ToolLibraryWindow(std::make_unique<ToolLibraryController>(library, services_, std::move(hooks)), window_);
        // Centres the window only when it is built; later calls leave it where the user put it.
        // The frame is used because move() places the corner of the frame, not that of the
        // content.
        if (window_ && window_->screen()) {
            QRect frame = toolLibraryWindow_->frameGeometry();
            frame.moveCenter(window_->screen()->availableGeometry().center());
            toolLibraryWindow_->move(frame.topLeft());
        }
    }
    // A library file that did not read is told once.
    if (const std::optional<std::string> problem = library.takeLoadProblem()) session_.showError(*problem);
    toolLibraryWindow_->reload();
    toolLibraryWindow_->show();
    toolLibraryWindow_->raise();
    toolLibraryWindow_->activateWindow();
}

void AppController::toolLibraryUnitChanged() {
    if (!toolLibraryWindow_) return;
    // Read before close(), which hides the window and would make the answer false.
    const bool visible = toolLibraryWindow_->isVisible();
    toolLibraryWindow_->close();
    // Deletion waits for the event loop, so a handler of this window that is still running can
    // finish.
    toolLibraryWindow_->deleteLater();
    // Must be cleared before showToolLibrary, which would otherwise find the closed window and
    // show it again instead of building a new one.
    toolLibraryWindow_ = nullptr;
    if (visible) showToolLibrary();
}

}  // namespace qv
