// The canvas's right-click menu as plain data: its 22 entries in order and which of them are enabled.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace qv::CanvasMenu {

struct Entry {
    std::string_view title;    // Polish; shown translated
    std::string_view command;  // the controller command by its menu name; empty for a separator
    std::string_view key;      // plain lower-case letter taken with Ctrl; empty for none
    bool enabled = false;
    bool separator() const { return command.empty(); }
};

// The entries for a menu over `selectedCount` selected shapes. An entry is enabled when the program has its
// command and its rule holds: most need a selection, "Wklej" shapes on the clipboard, "Ramka do obróbki
// dwustronnej…" and "Zaznacz wszystko" nothing.
std::vector<Entry> entries(size_t selectedCount, bool clipboardHasShapes,
                           const std::function<bool(std::string_view command)>& available);

}  // namespace qv::CanvasMenu
