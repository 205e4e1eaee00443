// The commands of the help items and the autosave items of the menus.
#pragma once

#include <functional>
#include <string_view>

namespace qv {

class AppController;

// The command behind the menu item name ("about", "report", "openManual", "showCredits", "openWebsite",
// "openForum", "reportBug", "editAutosave", "showAutosaveFolder"); empty for any other name.
std::function<void()> helpCommand(AppController& controller, std::string_view name);

}  // namespace qv
