// The commands of the help items and the autosave items of the menus.
#include "shell/HelpMenu.h"

#include "app/HelpCommands.h"
#include "shell/AppController.h"
#include "shell/CreditsWindow.h"
#include "shell/ManualWindow.h"

namespace qv {

// Gives the action behind a help or autosave menu name, and opens the manual. The returned
// functions hold references to the controller or its session, so neither may be destroyed before
// them. The manual has a single window, kept in manualWindow_ and brought to the front on each
// call.
std::function<void()> helpCommand(AppController& controller, std::string_view name) {
    DocumentSession& session = controller.session();
    if (name == "about") return [&session] { about(session); };
    if (name == "report") return [&session] { report(session); };
    if (name == "openManual") return [&controller] { controller.openManual(); };
    if (name == "showCredits") return [&controller] { showCredits(controller.window()); };
    if (name == "openWebsite") return [&session] { openWebsite(session); };
    if (name == "openForum") return [&session] { openForum(session); };
    if (name == "reportBug") return [&session] { reportBug(session); };
    if (name == "editAutosave") return [&session] { session.autosave().editAutosave(); };
    if (name == "showAutosaveFolder") return [&session] { session.autosave().showAutosaveFolder(); };
    return {};
}

void AppController::openManual() {
    const std::optional<std::filesystem::path> manual = manualFile(session_);
    if (!manual) return;
    // Only the first opening passes the path on. Later ones reuse the window, so a manual file
    // found elsewhere by then is not taken up.
    if (!manualWindow_) manualWindow_ = std::make_unique<ManualWindow>(*manual);
    else manualWindow_->showStart();
    manualWindow_->show();
    manualWindow_->raise();
    manualWindow_->activateWindow();
}

ManualWindow* AppController::manualWindow() const { return manualWindow_.get(); }

}  // namespace qv
