// The controller's generator, replication, holding-tab and flip-frame commands: the "Generatory" submenu
// and the window's selection handed to the layout commands (app/LayoutCommands.h).
#include <QMenu>

#include "platform/qt/LocTranslator.h"
#include "shell/AppController.h"
#include "workspace/TreeItem.h"
#include "workspace/gui/ProjectTreeView.h"

namespace qv {

// Builds the generator submenu and turns command names into calls on the layout commands. A
// closure from layoutCommand gathers the window's selection through layoutContext, calls one
// LayoutCommands method with it and gives the resulting EditOutcome to apply. The command names in
// the menu entries are keys of the table in layoutCommand as well, so both have to change
// together.
QMenu* AppController::generatorsMenu(QWidget* parent) {
    auto* submenu = new QMenu(uiText("Generatory"), parent);
    submenu->setObjectName(QStringLiteral("Generatory"));
    // The object name is the key, so it has to be set before this line; it stays the same whatever
    // text uiText gives the title.
    menus_[submenu->objectName()] = submenu;
    struct Entry {
        std::string_view title;
        std::string_view command;
    };
    // An entry with an empty title becomes a separator, and its command is not looked up.
    static constexpr Entry entries[] = {
        {"Pudełko na wczepy…", "generateFingerBox"},
        {"Koło zębate…", "generateGear"},
        {"Płyta klawiatury…", "generateKeyboardPlate"},
        {"Siatka otworów…", "generateHoleGrid"},
        {"Plaster miodu…", "generateHoneycomb"},
        {"", ""},
        {"Składanka na wpusty (choinka, wpusty krzyżowe)…", "generateSlotTogether"},
        {"", ""},
        {"Edytuj zaznaczony generator…", "editSelectedGenerator"},
    };
    for (const Entry& entry : entries) {
        if (entry.title.empty()) {
            submenu->addSeparator();
            continue;
        }
        QAction* item = menu(submenu, entry.title, command(entry.command));
        // The length is passed because a string_view need not end in a null character.
        item->setObjectName(QString::fromUtf8(entry.command.data(), static_cast<qsizetype>(entry.command.size())));
    }
    return submenu;
}

LayoutContext AppController::layoutContext() const {
    LayoutContext context;
    context.edit = editContext();
    if (tree_) {
        // Rows without an operation are skipped and the row order is kept: operation A, a shape,
        // then operation B gives A, B.
        for (const TreeItem* row : tree_->tree().selectedInRowOrder())
            if (row->operation) context.operationRows.push_back(row->operation->node());
        // The part comes from the tree's single selected item, not from the list of rows. Without
        // a tree both keep their defaults.
        if (const TreeItem* item = tree_->tree().selectedItem()) context.selectedPart = item->part;
    }
    return context;
}

std::function<void()> AppController::layoutCommand(std::string_view name) {
    using Command = EditOutcome (*)(LayoutCommands&, const LayoutContext&);
    // Lambdas without captures convert to plain function pointers, which lets methods with and
    // without a context share one table.
    static const std::map<std::string_view, Command> commands = {
        {"generateFingerBox", [](LayoutCommands& c, const LayoutContext&) { return c.generateFingerBox(); }},
        {"generateGear", [](LayoutCommands& c, const LayoutContext&) { return c.generateGear(); }},
        {"generateKeyboardPlate", [](LayoutCommands& c, const LayoutContext&) { return c.generateKeyboardPlate(); }},
        {"generateHoleGrid", [](LayoutCommands& c, const LayoutContext&) { return c.generateHoleGrid(); }},
        {"generateHoneycomb", [](LayoutCommands& c, const LayoutContext&) { return c.generateHoneycomb(); }},
        {"generateSlotTogether", [](LayoutCommands& c, const LayoutContext& s) { return c.generateSlotTogether(s); }},
        {"editSelectedGenerator", [](LayoutCommands& c, const LayoutContext& s) { return c.editSelectedGenerator(s); }},
        {"replicateSelection", [](LayoutCommands& c, const LayoutContext& s) { return c.replicateSelection(s); }},
        {"toggleTabs", [](LayoutCommands& c, const LayoutContext& s) { return c.toggleTabs(s); }},
        {"makeFlipFrameUI", [](LayoutCommands& c, const LayoutContext& s) { return c.makeFlipFrameUI(s); }},
        {"mirrorToOtherSideUI", [](LayoutCommands& c, const LayoutContext& s) { return c.mirrorToOtherSideUI(s); }},
    };
    const auto found = commands.find(name);
    if (found == commands.end()) return {};
    // The context is built when the command runs, so it holds the selection of that moment and not
    // that of the menu's creation.
    return [this, run = found->second] { apply(run(layout_, layoutContext())); };
}

}  // namespace qv
