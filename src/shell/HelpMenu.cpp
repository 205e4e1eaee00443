// The commands of the help items and the autosave items of the menus.
#include "shell/HelpMenu.h"

#include "app/HelpCommands.h"
#include "shell/AppController.h"
#include "shell/CreditsWindow.h"

namespace qv {

std::function<void()> helpCommand(AppController& controller, std::string_view name) {
    DocumentSession& session = controller.session();
    if (name == "about") return [&session] { about(session); };
    if (name == "report") return [&session] { report(session); };
    if (name == "openManual") return [&session] { openManual(session); };
    if (name == "showCredits") return [&controller] { showCredits(controller.window()); };
    if (name == "openWebsite") return [&session] { openWebsite(session); };
    if (name == "openForum") return [&session] { openForum(session); };
    if (name == "reportBug") return [&session] { reportBug(session); };
    if (name == "editAutosave") return [&session] { session.autosave().editAutosave(); };
    if (name == "showAutosaveFolder") return [&session] { session.autosave().showAutosaveFolder(); };
    return {};
}

}  // namespace qv
