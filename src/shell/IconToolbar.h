// The icon toolbar of the main window as data: its buttons in order, their groups and separators.
#pragma once

#include <string_view>
#include <vector>

#include "document/Color.h"

namespace qv::IconToolbar {

// The coloured groups; `file` marks the ungrouped buttons of the first row (file, undo and redo).
enum class Group { file, sketch, edit, constraints, machining, view };

// One button: its symbol icon (resources/icons/<symbol>.svg), tooltip, the controller command it runs
// and whether a separator follows it.
struct Button {
    std::string_view symbol;
    std::string_view tooltip;
    std::string_view command;
    Group group;
    bool separatorAfter = false;
};

// The 55 buttons in toolbar order: row 1 holds the file buttons, undo and redo, "SZKIC" and "EDYCJA";
// row 2 "WIĘZY", "OBRÓBKA" and "WIDOK".
const std::vector<Button>& buttons();

// The group's title ("SZKIC" …; empty for `file`), its colour and the toolbar row (1 or 2).
std::string_view title(Group group);
Color colour(Group group);
int row(Group group);

}  // namespace qv::IconToolbar
