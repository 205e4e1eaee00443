// The menu bar of the main window as data: menus, items, separators and key equivalents.
#pragma once

#include <string_view>
#include <vector>

#include <QKeySequence>

namespace qv::MainMenu {

// One item: a separator when title is empty. key is the one-character key equivalent with Ctrl ("" for
// none; a capital letter adds Shift). command names the controller command; a submenu item's command
// begins with "submenu:".
struct Item {
    std::string_view title;
    std::string_view key;
    std::string_view command;
};

struct Menu {
    std::string_view title;
    std::vector<Item> items;
};

// The eight menus in bar order: "Quorvane", "Plik", "Widok", "Edycja", "Rysowanie",
// "Obróbka skrawaniem", "Narzędzia", "Pomoc".
const std::vector<Menu>& menus();

// The shortcut of a key equivalent: Ctrl plus the key, with Shift for a capital letter.
QKeySequence shortcut(std::string_view key);

}  // namespace qv::MainMenu
