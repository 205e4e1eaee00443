// The canvas's right-click menu entries.
#include "canvas/CanvasMenu.h"

namespace qv::CanvasMenu {

namespace {

enum class Rule { selection, clipboard, always };

// The views point at string literals, which live as long as the program, so entries copied from
// this table need no storage of their own.
struct Item {
    std::string_view title, command, key;
    Rule rule;
};

// The empty command is what makes Entry::separator() true. The rule is only a filler, since
// entries() does not evaluate it for separators.
constexpr Item separator{"", "", "", Rule::always};

// The table's order is the menu's order. A new item needs a non-empty command, or it would turn
// into a separator, and that same text is what the availability check receives.
constexpr Item items[] = {
    {"Kopiuj", "copy", "c", Rule::selection},
    {"Wytnij", "cut", "x", Rule::selection},
    {"Wklej", "paste", "v", Rule::clipboard},
    {"Usuń zaznaczone obiekty / operacje", "deleteSelectionFromCanvas", "", Rule::selection},
    separator,
    {"Przesuń zaznaczenie…", "moveSelection", "", Rule::selection},
    {"Skaluj zaznaczone (cały komplet)…", "scaleSelection", "", Rule::selection},
    {"Obróć zaznaczone…", "rotateSelection", "", Rule::selection},
    {"Odbij lustrzanie: lewo ↔ prawo", "flipSelectionHorizontally", "", Rule::selection},
    {"Odbij lustrzanie: góra ↔ dół", "flipSelectionVertically", "", Rule::selection},
    {"Odbicie lustrzane (oś z 2 punktów)", "startMirror", "", Rule::selection},
    {"Kopiuj geometrię…", "duplicateShapes", "", Rule::selection},
    {"Odsunięcie… · O", "offsetSelection", "", Rule::selection},
    separator,
    {"Odbij zaznaczone na drugą stronę (względem ramki)", "mirrorToOtherSideUI", "", Rule::selection},
    {"Ramka do obróbki dwustronnej…", "makeFlipFrameUI", "", Rule::always},
    {"Powiel element z obróbką / rozmieść na arkuszu…", "replicateSelection", "", Rule::selection},
    separator,
    {"Profil…", "newProfile", "", Rule::selection},
    {"Kieszeń…", "newPocket", "", Rule::selection},
    {"Wiercenie…", "newDrill", "", Rule::selection},
    {"Grawerowanie…", "newEngrave", "", Rule::selection},
    {"V-carving zaznaczonych konturów…", "vCarveSelection", "", Rule::selection},
    {"Wyciągnięcie 2.5D (zaznaczone kontury)…", "extrudeSelection", "", Rule::selection},
    separator,
    {"Zaznacz wszystko", "selectAll", "a", Rule::always},
};

}  // namespace

std::vector<Entry> entries(size_t selectedCount, bool clipboardHasShapes,
                           const std::function<bool(std::string_view command)>& available) {
    std::vector<Entry> list;
    for (const Item& item : items) {
        // Starts disabled, and a separator stays that way because the block below skips it.
        Entry entry{item.title, item.command, item.key, false};
        if (!entry.separator()) {
            // Selection is the fallback branch, so a rule added to the enum without a case here
            // would behave as if it needed a selection.
            const bool rule = item.rule == Rule::always      ? true
                              : item.rule == Rule::clipboard ? clipboardHasShapes
                                                             : selectedCount > 0;
            // The order matters: an empty function is tested before it is called, since calling it
            // would throw, and without one every entry is disabled. With nothing selected, "copy"
            // is disabled without asking about it, while "selectAll" is still asked about.
            entry.enabled = rule && available && available(item.command);
        }
        list.push_back(entry);
    }
    return list;
}

}  // namespace qv::CanvasMenu
